/*
 * Turns the SIM view's two actions into reads and queued "C_SIM" writes. refresh reads the
 * selected key only when it names a SIM or a module. write takes the single-SIM path when the key
 * contains "SIM": it builds one line, reports the filled-in time rows and refuses with the
 * offending control on any error. Any other key validates the form once, reuses its filled-in
 * rows, then builds a line for each member SIM in the same slot across the group's module ports.
 */
#include "sim_editor.h"

#include "model/groups_tables.h"
#include "model/node_keys.h"

SimEditor::SimEditor(Parts parts, QObject* parent) : SettingsEditor(parts, parent) {}

void SimEditor::refresh() {
    const QString key = keyToRefresh();
    if (key.startsWith(QLatin1String("SIM")) || key.startsWith(QLatin1String("MOD")))
        read(key);
}

bool SimEditor::write(const SimForm& form) {
    const QString key = keyToWrite();
    if (key.isEmpty())
        return false;
    std::vector<WriteQueue::Entry> entries;
    if (key.contains(QLatin1String("SIM"))) {
        // Whether this SIM is still unread is taken before building and handed to startWrites; the
        // group path passes no such flag.
        const bool unread = anyUnread({key});
        const SimCommandResult built = simcommand::buildSingleSimCommand(key, form);
        // Emitted before the error check, so the view shows the "00:00"/"23:59" fill-ins even when
        // the write is refused.
        emit timeRowsAdjusted(built.rows);
        if (!built.ok())
            return refuse(built.error, simcommand::fieldOfError(built.error, built.rows));
        // The entry's label is the port text plus the key's sixth character, the SIM slot.
        entries.push_back({built.line, getTextPort(key) + QStringLiteral(" Sim ") + key.mid(5, 1)});
        return startWrites(std::move(entries), unread);
    } else {
        // Checked once on the form alone, then built for each member SIM.
        const SimCommandResult checked = simcommand::validateGroupSimForm(form);
        emit timeRowsAdjusted(checked.rows);
        if (!checked.error.isEmpty())
            return refuse(checked.error, simcommand::fieldOfError(checked.error, checked.rows));
        SimForm adjusted = form;
        adjusted.rows = checked.rows;
        const QString slot = key.mid(5, 1);
        // Only "SMM" keys that have a sixth character name a slot; any other key leaves the port
        // list empty, so nothing is queued.
        const bool isSlotKey = key.startsWith(QLatin1String("SMM")) && !slot.isEmpty();
        const QStringList ports =
            isSlotKey ? m_parts.tables.GroupMembers(QStringLiteral("PRT") + key.mid(3, 2)) : QStringList();
        for (const QString& port : ports) {
            if (!port.contains(QLatin1String("MOD")))
                continue;
            for (const QString& sim : m_parts.tables.GroupMembers(port)) {
                // Only SIMs in the same slot as the group key are written.
                if (!sim.contains(QLatin1String("SIM")) || sim.mid(5, 1) != slot)
                    continue;
                const SimCommandResult built = simcommand::buildGroupSimCommand(m_parts.model, sim, adjusted);
                if (!built.error.isEmpty())
                    return refuse(built.error, simcommand::fieldOfError(built.error, built.rows));
                // A result of "OK" means the key names no SIM of the gateway, so no line is queued
                // for it.
                if (built.ok() && built.line != QLatin1String("OK"))
                    entries.push_back({built.line, getTextPort(sim)});
            }
        }
    }
    // A group slot's view shows only what the operator typed: nothing to ask.
    return startWrites(std::move(entries));
}
