#include "settings_editor.h"

#include "config/editor_actions.h"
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
    if (key.isEmpty() || m_parts.writes.isRunning())
        return {};
    return key;
}

bool SettingsEditor::refuse(const QString& error) const {
    editoractions::tellInvalid(m_parts.prompter, error);
    return false;
}

bool SettingsEditor::startWrites(std::vector<WriteQueue::Entry> entries) {
    if (entries.empty()) {
        m_parts.prompter.ask(
            Prompt::info(QStringLiteral("info"), QStringLiteral("There is no ports in this group!!")));
        return false;
    }
    m_parts.writes.start(std::move(entries));
    return true;
}
