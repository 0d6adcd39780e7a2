/*
 * Shared base for the port and SIM editors, holding references to the link, model, tables, tree,
 * request and write queues and prompter in Parts. A subclass write follows a fixed order: get
 * keyToWrite, validate and call refuse on failure, then call anyUnread and startWrites. Reads go
 * through read, using the request queue's refresh budget.
 */
#include "settings_editor.h"

#include "config/editor_actions.h"
#include "model/gateway_model.h"
#include "model/groups_tree.h"
#include "model/request_queue.h"
#include "seams/prompter.h"

SettingsEditor::SettingsEditor(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {}

QString SettingsEditor::keyToRefresh() const {
    return editoractions::keyToRefresh(m_parts.spool, m_parts.tree, m_parts.requests, m_parts.prompter);
}

void SettingsEditor::read(const QString& key) {
    m_parts.requests.startSingleRead(key, RequestQueue::kRefreshBudgetMs);
}

QString SettingsEditor::keyToWrite() const {
    if (!editoractions::connectedOrTell(m_parts.spool, m_parts.prompter))
        return {};
    const QString key = m_parts.tree.selectedKey();
    // A write already running blocks a second one rather than queueing behind it.
    if (key.isEmpty() || m_parts.writes.isRunning())
        return {};
    return key;
}

bool SettingsEditor::refuse(const QString& error, const QString& field) {
    editoractions::tellInvalid(m_parts.prompter, error);
    if (!field.isEmpty())
        emit fieldRefused(field);
    return false;
}

bool SettingsEditor::anyUnread(const QStringList& keys) const {
    for (const QString& key : keys) {
        // Characters 3..5 of a key are its slave, module and SIM digits; a missing one reads as
        // -1.
        const auto digit = [&key](int i) { return i < key.size() ? key.at(i).digitValue() : -1; };
        if (key.startsWith(QLatin1String("SIM")) && !m_parts.model.isSimRead(digit(3), digit(4), digit(5)))
            return true;
        if ((key.startsWith(QLatin1String("MOD")) || key.startsWith(QLatin1String("CDM"))) &&
            !m_parts.model.isPortRead(digit(3), digit(4)))
            return true;
    }
    return false;
}

bool SettingsEditor::startWrites(std::vector<WriteQueue::Entry> entries, bool unread) {
    if (entries.empty()) {
        m_parts.prompter.ask(
            Prompt::info(QStringLiteral("info"), QStringLiteral("There is no ports in this group!!")));
        return false;
    }
    // The lines move into the callback given to confirmWrite, so this object must still exist when
    // that callback runs.
    editoractions::confirmWrite(m_parts.spool, m_parts.prompter, unread, {},
                                [this, entries = std::move(entries)]() mutable {
                                    // The running state is checked again inside the callback, so a
                                    // write that started in the meantime is not replaced.
                                    if (!m_parts.writes.isRunning())
                                        m_parts.writes.start(std::move(entries));
                                });
    // True means the lines went to confirmWrite, not that they were sent.
    return true;
}
