#pragma once

#include "config/port_command.h"
#include "config/settings_editor.h"

#include <QStringList>

// The actions of the port view: "Refresh" and "Write Port Setting" for the
// node selected in the groups tree, one port or every port of a group.
class PortEditor : public SettingsEditor {
    Q_OBJECT
public:
    explicit PortEditor(Parts parts, QObject* parent = nullptr);

    // Reads the selected port again; a group or a missing port is not read.
    void refresh();
    // Validates the form and queues the "C_MOD" lines; true when a write started.
    bool write(const PortForm& form);

    // Port numbers of a group's members ("1", "2") for the group headings.
    QStringList groupPortNumbers(const QString& groupDigits) const;
};
