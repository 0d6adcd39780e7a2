#include "sim_editor.h"

#include "config/editor_actions.h"
#include "link/c_spooling.h"
#include "model/gateway_model.h"
#include "model/groups_tables.h"
#include "model/groups_tree.h"
#include "model/node_keys.h"
#include "model/request_queue.h"
#include "model/write_queue.h"
#include "seams/prompter.h"

SimEditor::SimEditor(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {}

void SimEditor::refresh() {
    const QString key =
        editoractions::keyToRefresh(m_parts.spool, m_parts.tree, m_parts.requests, m_parts.prompter);
    if (key.startsWith(QLatin1String("SIM")) || key.startsWith(QLatin1String("MOD")))
        m_parts.requests.startSingleRead(key, kRefreshBudgetMs);
}

bool SimEditor::write(const SimForm& form) {
    if (!editoractions::connectedOrTell(m_parts.spool, m_parts.prompter))
        return false;
    const QString key = m_parts.tree.selectedKey();
    if (key.isEmpty() || m_parts.writes.isRunning())
        return false;
    std::vector<WriteQueue::Entry> entries;
    if (key.contains(QLatin1String("SIM"))) {
        const SimCommandResult built = simcommand::buildSingleSimCommand(key, form);
        emit timeRowsAdjusted(built.rows);
        if (!built.ok()) {
            editoractions::tellInvalid(m_parts.prompter, built.error);
            return false;
        }
        entries.push_back({built.line, getTextPort(key) + QStringLiteral(" Sim ") + key.mid(5, 1)});
    } else {
        // Checked once on the form alone, then built for each member SIM.
        const SimCommandResult checked = simcommand::validateGroupSimForm(form);
        emit timeRowsAdjusted(checked.rows);
        if (!checked.error.isEmpty()) {
            editoractions::tellInvalid(m_parts.prompter, checked.error);
            return false;
        }
        SimForm adjusted = form;
        adjusted.rows = checked.rows;
        const QString slot = key.mid(5, 1);
        const bool isSlotKey = key.startsWith(QLatin1String("SMM")) && !slot.isEmpty();
        const QStringList ports =
            isSlotKey ? m_parts.tables.GroupMembers(QStringLiteral("PRT") + key.mid(3, 2)) : QStringList();
        for (const QString& port : ports) {
            if (!port.contains(QLatin1String("MOD")))
                continue;
            for (const QString& sim : m_parts.tables.GroupMembers(port)) {
                if (!sim.contains(QLatin1String("SIM")) || sim.mid(5, 1) != slot)
                    continue;
                const SimCommandResult built = simcommand::buildGroupSimCommand(m_parts.model, sim, adjusted);
                if (!built.error.isEmpty()) {
                    editoractions::tellInvalid(m_parts.prompter, built.error);
                    return false;
                }
                if (built.ok() && built.line != QLatin1String("OK"))
                    entries.push_back({built.line, getTextPort(sim)});
            }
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
