#pragma once

#include <QWidget>

class JournalTableModel;
class QComboBox;
class QLabel;
class QTableView;

// The write journal's window frmJournal ("Write journal"): every line written
// to a gateway, newest first, with a gateway filter (cmbJournalGateway), an
// outcome filter (cmbJournalOutcome), "Refresh" (cmdJournalRefresh) and the
// count of matching entries (lblJournalCount). It shows the model only.
class JournalWindow : public QWidget {
    Q_OBJECT
public:
    explicit JournalWindow(JournalTableModel& model, QWidget* parent = nullptr);

    // Reads the journal again and shows the window in front.
    void open();
    QTableView* table() const { return m_table; }

private:
    void fillGateways();
    void applyFilter();
    void showCount();

    JournalTableModel& m_model;
    QComboBox* m_gateway;
    QComboBox* m_outcome;
    QLabel* m_count;
    QTableView* m_table;
};
