#pragma once

#include <QProgressBar>

class QueueProgressClock;

// Shows a QueueProgressClock: its percentage as the bar's value, its text as
// the caption drawn on the bar, and its visibility. The clock is the owner of
// those values: callers change the clock, not this widget.
class ProgressBarView : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBarView(QueueProgressClock& clock, QWidget* parent = nullptr);

    QueueProgressClock& clock() const { return m_clock; }
    // The clock's caption, drawn as it is (a "%" in it is not a placeholder).
    QString text() const override;

private:
    void sync();

    QueueProgressClock& m_clock;
    bool m_shownVisible = true;
};
