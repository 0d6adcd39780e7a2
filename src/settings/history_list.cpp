#include "history_list.h"

#include "settings/settings_file.h"

namespace historylist {

namespace {

constexpr int kEntries = 6;

QString entryKey(int i) {
    return QStringLiteral("ip%1").arg(i);
}

} // namespace

Loaded Load(const QString& dataXmlPath, const QString& section, const QString& currentInput) {
    SettingsFile file(dataXmlPath);
    Loaded loaded;
    int found = 0;
    for (int i = 0; i < kEntries; ++i) {
        const QString text = file.get(section, entryKey(i));
        // The first empty entry still goes into the list, as the blank choice at its end.
        loaded.items << text;
        if (text.isEmpty())
            break;
        ++found;
    }
    file.set(section, QStringLiteral("index"), QString::number(found));
    loaded.inputText = currentInput.trimmed().isEmpty() ? loaded.items.first() : currentInput;
    return loaded;
}

void Remember(const QString& dataXmlPath, const QString& section, const QString& inputText) {
    SettingsFile file(dataXmlPath);
    QStringList entries;
    for (int i = 0; i < kEntries; ++i)
        entries << file.get(section, entryKey(i));
    // All six keys are compared, also those after an empty one; an empty input matches an empty entry.
    for (const QString& entry : std::as_const(entries))
        if (entry.compare(inputText, Qt::CaseInsensitive) == 0)
            return;
    if (inputText.isEmpty())
        return;
    // Keys that would get the text they already hold are left alone, so no empty key is added.
    for (int i = kEntries - 1; i >= 1; --i)
        if (entries[i] != entries[i - 1])
            file.set(section, entryKey(i), entries[i - 1]);
    file.set(section, entryKey(0), inputText);
}

} // namespace historylist
