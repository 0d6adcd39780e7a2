#include "port_editor.h"

#include "config/editor_actions.h"
#include "link/c_spooling.h"
#include "model/gateway_model.h"
#include "model/groups_tables.h"
#include "model/groups_tree.h"
#include "model/node_keys.h"
#include "model/request_queue.h"
#include "model/write_queue.h"
#include "seams/prompter.h"

PortEditor::PortEditor(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {}

void PortEditor::refresh() {
    const QString key =
        editoractions::keyToRefresh(m_parts.spool, m_parts.tree, m_parts.requests, m_parts.prompter);
    // Only a port or a SIM can be read; a CDMA port is read as the port it is.
    if (key.startsWith(QLatin1String("MOD")) || key.startsWith(QLatin1String("SIM")))
        m_parts.requests.startSingleRead(key, kRefreshBudgetMs);
    else if (key.startsWith(QLatin1String("CDM")))
        m_parts.requests.startSingleRead(QStringLiteral("MOD") + key.mid(3), kRefreshBudgetMs);
}

bool PortEditor::write(const PortForm& form) {
    if (!editoractions::connectedOrTell(m_parts.spool, m_parts.prompter))
        return false;
    const QString key = m_parts.tree.selectedKey();
    if (key.isEmpty() || m_parts.writes.isRunning())
        return false;
    std::vector<WriteQueue::Entry> entries;
    if (key.contains(QLatin1String("MOD")) || key.contains(QLatin1String("CDM"))) {
        const CommandResult built =
            MWriteSet::buildPortCommand(m_parts.model, key, form, true, key.contains(QLatin1String("CDM")));
        if (!built.ok()) {
            if (!built.error.isEmpty())
                editoractions::tellInvalid(m_parts.prompter, built.error);
            return false;
        }
        entries.push_back({built.line, getTextPort(key)});
    } else {
        // The shared values are checked once, before any member's line is built.
        if (const QString error = MWriteSet::validatePortForm(form); !error.isEmpty()) {
            editoractions::tellInvalid(m_parts.prompter, error);
            return false;
        }
        const QStringList members = m_parts.tables.GroupMembers(QStringLiteral("PRT") + key.mid(3, 2));
        for (const QString& member : members) {
            const CommandResult built =
                MWriteSet::buildPortCommand(m_parts.model, member, form, false, false);
            if (!built.error.isEmpty()) {
                editoractions::tellInvalid(m_parts.prompter, built.error);
                return false;
            }
            if (built.ok())
                entries.push_back({built.line, getTextPort(member)});
        }
    }
    if (entries.empty()) {
        m_parts.prompter.ask(
            Prompt::info(QStringLiteral("info"), QStringLiteral("There is no ports in this group!!")));
        return false;
    }
    m_parts.writes.start(std::move(entries));
    return true;
}

QStringList PortEditor::groupPortNumbers(const QString& groupDigits) const {
    QStringList numbers;
    for (const QString& member : m_parts.tables.GroupMembers(QStringLiteral("PRT") + groupDigits))
        numbers << QString::number(getNumPort(0, 0, member));
    return numbers;
}
