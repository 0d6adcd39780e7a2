#pragma once

#include "diag/log_entry.h"
#include "diag/log_search.h"

#include <QObject>
#include <QTextCharFormat>

class DebugLog;
class QPlainTextEdit;

// Shows the debug log in the page's text box (txtBuf): every batch the log
// hands over is applied in one edit block, so a flood of lines costs one
// layout and one repaint per flush. The box holds exactly the log's lines.
class DebugLogView : public QObject {
    Q_OBJECT
public:
    DebugLogView(QPlainTextEdit* edit, DebugLog& log, QObject* parent = nullptr);

    void apply(const LogBatch& batch);
    // Selects a search hit and gives the box the focus.
    void select(const LogSearch::Hit& hit);
    int blockCount() const;

private:
    QPlainTextEdit* m_edit;
    bool m_empty = true;
    QTextCharFormat m_formats[3];
};
