#pragma once

#include "config/settings_editor.h"
#include "config/sim_command.h"

// The actions of the SIM view: "Refresh" and "Write SIM Setting" for one SIM
// or for the same SIM slot of every port in a group.
class SimEditor : public SettingsEditor {
    Q_OBJECT
public:
    explicit SimEditor(Parts parts, QObject* parent = nullptr);

    void refresh();
    // Validates the form and queues the "C_SIM" lines; true when a write started.
    bool write(const SimForm& form);

signals:
    // The time rows as the build left them (empty boxes filled in).
    void timeRowsAdjusted(const std::array<SimTimeRow, 4>& rows);
};
