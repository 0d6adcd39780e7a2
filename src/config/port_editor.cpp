#include "port_editor.h"

#include "model/groups_tables.h"
#include "model/node_keys.h"

PortEditor::PortEditor(Parts parts, QObject* parent) : SettingsEditor(parts, parent) {}

void PortEditor::refresh() {
    const QString key = keyToRefresh();
    // Only a port or a SIM can be read; a CDMA port is read as the port it is.
    if (key.startsWith(QLatin1String("MOD")) || key.startsWith(QLatin1String("SIM")))
        read(key);
    else if (key.startsWith(QLatin1String("CDM")))
        read(QStringLiteral("MOD") + key.mid(3));
}

bool PortEditor::write(const PortForm& form) {
    const QString key = keyToWrite();
    if (key.isEmpty())
        return false;
    std::vector<WriteQueue::Entry> entries;
    QStringList targets;
    if (key.contains(QLatin1String("MOD")) || key.contains(QLatin1String("CDM"))) {
        targets << key;
        const CommandResult built =
            MWriteSet::buildPortCommand(m_parts.model, key, form, true, key.contains(QLatin1String("CDM")));
        if (!built.ok())
            return built.error.isEmpty() ? false : refuse(built.error, MWriteSet::fieldOfError(built.error));
        entries.push_back({built.line, getTextPort(key)});
    } else {
        // The shared values are checked once, before any member's line is built.
        if (const QString error = MWriteSet::validatePortForm(form); !error.isEmpty())
            return refuse(error, MWriteSet::fieldOfError(error));
        const QStringList members = m_parts.tables.GroupMembers(QStringLiteral("PRT") + key.mid(3, 2));
        for (const QString& member : members) {
            const CommandResult built =
                MWriteSet::buildPortCommand(m_parts.model, member, form, false, false);
            if (!built.error.isEmpty())
                return refuse(built.error, MWriteSet::fieldOfError(built.error));
            if (built.ok())
                entries.push_back({built.line, getTextPort(member)});
        }
    }
    // A group view shows only what the operator typed, never values read from
    // the gateway: only a single port's view can hold values not read here.
    return startWrites(std::move(entries), anyUnread(targets));
}

QStringList PortEditor::groupPortNumbers(const QString& groupDigits) const {
    QStringList numbers;
    for (const QString& member : m_parts.tables.GroupMembers(QStringLiteral("PRT") + groupDigits))
        numbers << QString::number(getNumPort(0, 0, member));
    return numbers;
}
