/*
 * Mirrors DebugLog batches into a read-only, unwrapped QPlainTextEdit. Each batch may clear the
 * text, drop lines from the top and append coloured lines, all inside one edit block. The view
 * keeps following the end only if it was already at the bottom. m_empty records whether the
 * document holds no line, because an empty document still counts one block.
 */
#include "debug_log_view.h"

#include "diag/debug_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

DebugLogView::DebugLogView(QPlainTextEdit* edit, DebugLog& log, QObject* parent)
    : QObject(parent), m_edit(edit) {
    m_edit->setUndoRedoEnabled(false);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; font-family: monospace; }"));
    // One character format per entry kind, indexed by the kind's integer value, in the colour that
    // LogEntry::colour gives.
    for (auto kind : {LogEntry::Kind::Received, LogEntry::Kind::Sent, LogEntry::Kind::PeerSent}) {
        const auto c = LogEntry::colour(kind);
        m_formats[int(kind)].setForeground(QColor(c.red, c.green, c.blue));
    }
    connect(&log, &DebugLog::batchReady, this, &DebugLogView::apply);
}

int DebugLogView::blockCount() const {
    // An empty document still reports one block, hence the 0 taken from m_empty.
    return m_empty ? 0 : m_edit->document()->blockCount();
}

void DebugLogView::apply(const LogBatch& batch) {
    QTextDocument* doc = m_edit->document();
    QScrollBar* bar = m_edit->verticalScrollBar();
    // Within two steps of the maximum counts as at the bottom, so only a view already there keeps
    // scrolling with new lines.
    const bool atBottom = bar->value() >= bar->maximum() - 2;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    if (batch.clearFirst) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        m_empty = true;
    }
    if (batch.dropFront > 0 && !m_empty) {
        cursor.movePosition(QTextCursor::Start);
        const int blocks = doc->blockCount();
        // Dropping as many blocks as exist, or more, clears everything; for example, dropFront 5
        // with 5 blocks.
        if (batch.dropFront >= blocks) {
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
            m_empty = true;
        } else {
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, batch.dropFront);
            cursor.removeSelectedText();
        }
    }
    cursor.movePosition(QTextCursor::End);
    for (const LogEntry& entry : batch.entries) {
        // The first entry fills the empty document's existing block, and each later one opens a
        // new block, so the blocks match the entries one to one.
        if (!m_empty)
            cursor.insertBlock();
        cursor.insertText(entry.text, m_formats[int(entry.kind)]);
        m_empty = false;
    }
    cursor.endEditBlock();
    if (atBottom)
        bar->setValue(bar->maximum());
}

void DebugLogView::select(const LogSearch::Hit& hit) {
    // hit.line is a block number; a number past the end selects nothing.
    const QTextBlock block = m_edit->document()->findBlockByNumber(hit.line);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + hit.column);
    cursor.setPosition(block.position() + hit.column + hit.length, QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    m_edit->setFocus();
}
