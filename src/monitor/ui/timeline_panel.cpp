/*
 * Draws, for each of two ports, a chart of signal level over time above a StateStrip of coloured
 * state bands, both covering a window picked in the range combo box. TimelinePanel::redraw takes
 * the window start from the combo and the clock, asks PortTimeline for one view of spans and gaps,
 * and gives that view to drawSignal, drawGaps and the port's strip. The repeating timer and a
 * range change both call redraw, which does nothing while the panel is hidden, so showEvent draws
 * at once. Each strip takes its insets from its chart's plotAreaChanged, so band positions match
 * the chart's time axis.
 */
#include "timeline_panel.h"

#include "monitor/port_timeline.h"
#include "seams/timer_source.h"

#include <QAreaSeries>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QToolTip>
#include <QValueAxis>

namespace {

constexpr qint64 kHourMs = 3600 * 1000;

QColor registrationColour(Registration r) {
    switch (r) {
    case Registration::Unknown:
        return QColor(215, 215, 215);
    case Registration::Unregistered:
        return QColor(214, 39, 40);
    case Registration::Searching:
        return QColor(240, 190, 40);
    case Registration::Registered:
        return QColor(44, 160, 44);
    case Registration::Roaming:
        return QColor(31, 119, 180);
    }
    return Qt::gray;
}

QColor callColour(CallState c) {
    switch (c) {
    case CallState::Idle:
        return QColor(235, 235, 235);
    case CallState::Dialling:
        return QColor(255, 160, 60);
    case CallState::Alerting:
        return QColor(138, 219, 219);
    case CallState::Connected:
        return QColor(60, 130, 60);
    }
    return Qt::gray;
}

// The grey of a period without a connection, under its hatching.
const QColor kGapColour(200, 200, 200);

// The index is clamped into the five-entry table, so a SIM of 0 or below takes the first colour
// and any SIM above 4 shares the last; sim 7 gives colours[4].
QColor simColour(int sim) {
    static const QColor colours[] = {QColor(235, 235, 235), QColor(148, 103, 189), QColor(140, 86, 75),
                                     QColor(227, 119, 194), QColor(127, 127, 127)};
    return colours[std::clamp(sim, 0, 4)];
}

} // namespace

StateStrip::StateStrip(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StateStrip::sizeHint() const {
    return {400, 48};
}

// m_to is kept past m_from so xOf never divides by zero; with to <= from the strip maps a
// one-millisecond window.
void StateStrip::setView(TimelineView view, qint64 from, qint64 to) {
    m_view = std::move(view);
    m_from = from;
    m_to = std::max(to, from + 1);
    update();
}

// Called from the chart's plotAreaChanged; the early return avoids a repaint when the plot area
// moved without changing these insets.
void StateStrip::setInsets(int left, int right) {
    if (left == m_left && right == m_right)
        return;
    m_left = left;
    m_right = right;
    update();
}

// Maps a time linearly onto the band area between the insets, clamping first so times outside the
// window sit on an edge. Width 500, insets 50 and 10, window 0..1000 ms, t = 250 gives 50 + 0.25 *
// 440 = 160.
int StateStrip::xOf(qint64 t) const {
    const int x0 = m_left, x1 = width() - m_right;
    return x0 + int(double(std::clamp(t, m_from, m_to) - m_from) / double(m_to - m_from) * (x1 - x0));
}

// The first gap in view order whose columns hold the x answers; each gap is at least one pixel
// wide, as painted, so a very short gap can still be hovered. Only x is tested because the gap
// block covers every band.
QString StateStrip::toolTipAt(const QPoint& point) const {
    for (const Period& gap : m_view.gaps) {
        const int a = xOf(gap.from), b = std::max(xOf(gap.to), a + 1);
        if (point.x() >= a && point.x() <= b)
            return QStringLiteral("No connection from %1 to %2")
                .arg(datedisplay::moment(QDateTime::fromMSecsSinceEpoch(gap.from), m_order),
                     datedisplay::moment(QDateTime::fromMSecsSinceEpoch(gap.to), m_order));
    }
    return {};
}

// Tool tips are handled here so that an empty text hides a tip already shown; returning true
// consumes the event.
bool StateStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

// Bands sit at y = 2 + band * 16, that is 2, 18 and 34. Each is first filled light grey, so time
// without a span shows empty, then every span is painted in its state colour. Gaps come last, a 46
// px block from 2 to 48 whose hatching covers all three bands.
void StateStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Captions are right-aligned in the left inset, 4 px short of the bands, and get zero width
    // when there is no inset.
    const int captionWidth = std::max(0, m_left - 4);
    const int x0 = m_left;
    const int x1 = width() - m_right;
    const int bandHeight = 14;
    const char* captions[] = {"Net", "Call", "SIM"};
    for (int band = 0; band < 3; ++band) {
        const int y = 2 + band * (bandHeight + 2);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y, captionWidth, bandHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QLatin1String(captions[band]));
        p.fillRect(QRect(x0, y, x1 - x0, bandHeight), QColor(245, 245, 245));
        for (const TimelineView::Span& span : m_view.spans) {
            const TimelineSample& s = span.state;
            const QColor colour = band == 0   ? registrationColour(s.registration)
                                  : band == 1 ? callColour(s.call)
                                              : simColour(s.sim);
            const int a = xOf(span.period.from), b = std::max(xOf(span.period.to), a + 1);
            p.fillRect(QRect(a, y, b - a, bandHeight), colour);
            // The SIM number is written only for a non-zero SIM on a span wider than 16 px.
            if (band == 2 && s.sim > 0 && b - a > 16) {
                p.setPen(Qt::white);
                p.drawText(QRect(a, y, b - a, bandHeight), Qt::AlignCenter, QString::number(s.sim));
            }
        }
    }
    // No connection: one hatched block over the three bands.
    const int top = 2, height = 3 * bandHeight + 4;
    for (const Period& gap : m_view.gaps) {
        const int a = xOf(gap.from), b = std::max(xOf(gap.to), a + 1);
        const QRect block(a, top, b - a, height);
        p.fillRect(block, kGapColour);
        p.fillRect(block, QBrush(QColor(110, 110, 110), Qt::BDiagPattern));
        const QString label = QStringLiteral("no connection");
        // The label is drawn only if its width plus 6 px fits the block; its box, padded and
        // centred, is filled with the gap grey so the hatching does not run through the text.
        if (p.fontMetrics().horizontalAdvance(label) + 6 < block.width()) {
            const QRect text = p.fontMetrics().boundingRect(label).adjusted(-3, -1, 3, 1);
            QRect box(QPoint(0, 0), text.size());
            box.moveCenter(block.center());
            p.fillRect(box, kGapColour);
            p.setPen(QColor(60, 60, 60));
            p.drawText(box, Qt::AlignCenter, label);
        }
    }
}

// An empty now function falls back to the system clock. Each port's widgets, series and axes are
// stored at index port - 1; the axis range and format are set later by redraw.
TimelinePanel::TimelinePanel(PortTimeline& timeline, TimerSource& timers, std::function<qint64()> now,
                             QWidget* parent)
    : QWidget(parent), m_timeline(timeline), m_now(std::move(now)), m_redraw(timers.createTimer()) {
    setObjectName(QStringLiteral("framTimeline"));
    if (!m_now)
        m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Port timeline:"), this));
    m_range = new QComboBox(this);
    m_range->setObjectName(QStringLiteral("cmbTimelineRange"));
    m_range->addItems(
        {QStringLiteral("Last hour"), QStringLiteral("Last 24 hours"), QStringLiteral("Stored history")});
    top->addWidget(m_range);
    top->addStretch(1);
    layout->addLayout(top);
    auto* ports = new QHBoxLayout;
    for (int port = 1; port <= 2; ++port) {
        auto* column = new QVBoxLayout;
        auto* chart = new QChart;
        chart->setTitle(QStringLiteral("Port %1 signal (dB)").arg(port));
        chart->legend()->hide();
        chart->setMargins(QMargins(2, 2, 2, 2));
        chart->setBackgroundRoundness(0);
        // The gaps first, so everything else is drawn over them.
        auto* gapUpper = new QLineSeries(chart);
        auto* gapLower = new QLineSeries(chart);
        // drawGaps fills the upper and lower series, and the area between them is hatched.
        auto* gaps = new QAreaSeries(gapUpper, gapLower);
        gaps->setName(QStringLiteral("no connection"));
        gaps->setPen(Qt::NoPen);
        gaps->setBrush(QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
        chart->addSeries(gaps);
        auto* x = new QDateTimeAxis(chart);
        x->setFormat(QStringLiteral("HH:mm"));
        x->setTickCount(5);
        auto* y = new QValueAxis(chart);
        y->setRange(-115, -45);
        y->setTickType(QValueAxis::TicksDynamic);
        // With the anchor at -110 and an interval of 20, the ticks inside the range are -110, -90,
        // -70 and -50.
        y->setTickAnchor(-110);
        y->setTickInterval(20);
        y->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        gaps->attachAxis(x);
        gaps->attachAxis(y);
        auto* view = new QChartView(chart, this);
        view->setObjectName(QStringLiteral("chtTimeline_%1").arg(port));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(150);
        auto* strip = new StateStrip(this);
        strip->setObjectName(QStringLiteral("stpTimeline_%1").arg(port));
        // The plot area's left edge and its distance from the view's right side become the strip's
        // insets, so the bands line up with the plot.
        connect(chart, &QChart::plotAreaChanged, strip, [strip, view](const QRectF& area) {
            strip->setInsets(int(area.left()), int(view->width() - area.right()));
        });
        column->addWidget(view);
        column->addWidget(strip);
        ports->addLayout(column);
        m_charts[std::size_t(port - 1)] = view;
        m_gapAreas[std::size_t(port - 1)] = gaps;
        m_levelAxes[std::size_t(port - 1)] = y;
        m_axes[std::size_t(port - 1)] = x;
        m_strips[std::size_t(port - 1)] = strip;
    }
    layout->addLayout(ports);

    m_redraw->setInterval(kRedrawMs);
    connect(m_redraw.get(), &Timer::timeout, this, &TimelinePanel::redraw);
    m_redraw->start();
    connect(m_range, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    // The time axis moves with the clock, so the tick redraws whether or not samples came.
}

TimelinePanel::~TimelinePanel() = default;

void TimelinePanel::setRange(Range range) {
    m_range->setCurrentIndex(int(range));
}

// Since redraw skips a hidden panel, drawing on show brings the view up to date at once.
void TimelinePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    redraw();
}

void TimelinePanel::redraw() {
    // Hidden, it draws nothing; it draws when shown.
    if (!isVisible())
        return;
    const qint64 now = m_now();
    for (int port = 1; port <= 2; ++port) {
        qint64 from = now - kHourMs;
        if (m_range->currentIndex() == LastDay)
            from = now - 24 * kHourMs;
        else if (m_range->currentIndex() == Stored) {
            // Everything stored, at least the last minute.
            const qint64 first = std::min(m_timeline.firstTime(1), m_timeline.firstTime(2)) >= 0
                                     ? std::min(m_timeline.firstTime(1), m_timeline.firstTime(2))
                                     : std::max(m_timeline.firstTime(1), m_timeline.firstTime(2));
            // A negative first time is treated as having no samples: both non-negative gives the
            // earlier, else the larger is taken (5000 and -1 give 5000), and both negative fall
            // back to the last hour. The min with now minus a minute keeps the window at least one
            // minute long.
            from = first >= 0 ? std::min(first, now - 60 * 1000) : now - kHourMs;
        }
        TimelineView view = m_timeline.view(port, from, now, kMaxPoints);
        drawSignal(port, view);
        drawGaps(port, view, from, now);
        const qint64 span = now - from;
        // A window over 20 hours shows the day format before HH:mm, over ten minutes HH:mm,
        // otherwise HH:mm:ss; so the last 24 hours show the day and a one-minute window shows
        // seconds.
        m_axes[std::size_t(port - 1)]->setFormat(
            span > 20 * kHourMs ? datedisplay::dayFormat(m_timeline.dateOrder()) + QStringLiteral("<br>HH:mm")
            : span > 10 * 60 * 1000 ? QStringLiteral("HH:mm")
                                    : QStringLiteral("HH:mm:ss"));
        m_axes[std::size_t(port - 1)]->setRange(QDateTime::fromMSecsSinceEpoch(from),
                                                QDateTime::fromMSecsSinceEpoch(now));
        m_strips[std::size_t(port - 1)]->setDateOrder(m_timeline.dateOrder());
        // The view is moved into the strip last, after drawSignal and drawGaps have read it.
        m_strips[std::size_t(port - 1)]->setView(std::move(view), from, now);
    }
}

// Spans without a signal are skipped, and a new run starts whenever a kept span does not begin
// where the last one ended. Each span adds its start and end at one level, making a step. Spans
// 0-10 at -80, 10-20 at -75 and 30-40 at -70 give runs (0,-80),(10,-80),(10,-75),(20,-75) and
// (30,-70),(40,-70).
void TimelinePanel::drawSignal(int port, const TimelineView& view) {
    // A step line: each level holds over its span; a gap or an unknown level breaks the line.
    std::vector<QList<QPointF>> runs;
    qint64 runEnd = -1;
    for (const TimelineView::Span& span : view.spans) {
        if (!span.state.hasSignal())
            continue;
        if (runs.empty() || span.period.from != runEnd)
            runs.emplace_back();
        runs.back() << QPointF(double(span.period.from), span.state.signalDb)
                    << QPointF(double(span.period.to), span.state.signalDb);
        runEnd = span.period.to;
    }
    std::vector<QLineSeries*>& lines = m_signal[std::size_t(port - 1)];
    QChart* chart = m_charts[std::size_t(port - 1)]->chart();
    // Series are only added, never removed: spares left over from a draw with more runs are
    // emptied, so the count stays at the most runs seen.
    while (lines.size() < runs.size()) {
        auto* line = new QLineSeries(chart);
        line->setColor(QColor(31, 119, 180));
        chart->addSeries(line);
        line->attachAxis(m_axes[std::size_t(port - 1)]);
        line->attachAxis(m_levelAxes[std::size_t(port - 1)]);
        lines.push_back(line);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i]->replace(i < runs.size() ? runs[i] : QList<QPointF>());
}

// The upper series traces each gap as a full-height rectangle and drops to the bottom between
// gaps, above a lower series along the bottom of the window, so only the inside of a gap is
// hatched. A gap 100..200 gives (100,-115),(100,-45),(200,-45),(200,-115). With no gaps both
// series are emptied.
void TimelinePanel::drawGaps(int port, const TimelineView& view, qint64 from, qint64 to) {
    QList<QPointF> upper, lower;
    const double bottom = m_levelAxes[std::size_t(port - 1)]->min();
    const double top = m_levelAxes[std::size_t(port - 1)]->max();
    for (const Period& gap : view.gaps)
        upper << QPointF(double(gap.from), bottom) << QPointF(double(gap.from), top)
              << QPointF(double(gap.to), top) << QPointF(double(gap.to), bottom);
    if (!upper.isEmpty())
        lower << QPointF(double(from), bottom) << QPointF(double(to), bottom);
    QAreaSeries* area = m_gapAreas[std::size_t(port - 1)];
    area->upperSeries()->replace(upper);
    area->lowerSeries()->replace(lower);
}

// Empty spare series are left out, so only the runs now visible are returned.
std::vector<QList<QPointF>> TimelinePanel::signalRuns(int port) const {
    std::vector<QList<QPointF>> runs;
    for (const QLineSeries* line : m_signal[std::size_t(port - 1)])
        if (line->count() > 0)
            runs.push_back(line->points());
    return runs;
}
