#include "progress_bar_view.h"

#include "progress/queue_progress_clock.h"

#include <algorithm>

ProgressBarView::ProgressBarView(QueueProgressClock& clock, QWidget* parent)
    : QProgressBar(parent), m_clock(clock) {
    setRange(0, 100);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    m_shownVisible = m_clock.Visible();
    if (!m_shownVisible)
        hide();
    connect(&m_clock, &QueueProgressClock::changed, this, &ProgressBarView::sync);
    sync();
}

QString ProgressBarView::text() const {
    return m_clock.text();
}

void ProgressBarView::sync() {
    setValue(std::clamp(m_clock.g_PROG_PERCENT(), 0, 100));
    // The widget follows changes of the clock's visibility; a percentage step
    // alone never shows or hides it.
    if (m_clock.Visible() != m_shownVisible) {
        m_shownVisible = m_clock.Visible();
        setVisible(m_shownVisible);
    }
    update();
}
