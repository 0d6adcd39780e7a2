#pragma once

#include <QWidget>
#include <functional>

class JournalTableModel;
class Prompter;
class QComboBox;
class QLabel;
class QTableView;

// The write journal's window frmJournal ("Write journal"): every line written
// to a gateway, newest first, with a gateway filter (cmbJournalGateway), an
// outcome filter (cmbJournalOutcome), "Refresh" (cmdJournalRefresh), "Export"
// (cmdJournalExport, the matching entries as CSV) and the count of matching
// entries (lblJournalCount). It shows the model only. The columns fit the
// first entries shown; after that they keep the widths the operator gives them.
class JournalWindow : public QWidget {
    Q_OBJECT
public:
    using SaveChooser = std::function<void(const QString& filter, std::function<void(const QString&)> done)>;

    JournalWindow(JournalTableModel& model, Prompter& prompter, QWidget* parent = nullptr);

    // Reads the journal again and shows the window in front.
    void open();
    QTableView* table() const { return m_table; }
    void setSaveChooser(SaveChooser chooser) { m_chooseFile = std::move(chooser); }

private:
    void fillGateways();
    void applyFilter();
    void showCount();
    void fitColumnsOnce();

    JournalTableModel& m_model;
    Prompter& m_prompter;
    SaveChooser m_chooseFile;
    bool m_columnsFitted = false;
    QComboBox* m_gateway;
    QComboBox* m_outcome;
    QLabel* m_count;
    QTableView* m_table;
};
