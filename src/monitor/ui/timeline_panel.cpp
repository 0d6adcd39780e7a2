#include "timeline_panel.h"

#include "monitor/port_timeline.h"
#include "seams/timer_source.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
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

void StateStrip::setSamples(std::vector<TimelineSample> samples, qint64 from, qint64 to) {
    m_samples = std::move(samples);
    m_from = from;
    m_to = std::max(to, from + 1);
    update();
}

void StateStrip::setInsets(int left, int right) {
    if (left == m_left && right == m_right)
        return;
    m_left = left;
    m_right = right;
    update();
}

void StateStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int captionWidth = std::max(0, m_left - 4);
    const int x0 = m_left;
    const int x1 = width() - m_right;
    const int bandHeight = 14;
    const char* captions[] = {"Net", "Call", "SIM"};
    const auto xOf = [&](qint64 t) {
        return x0 + int(double(std::clamp(t, m_from, m_to) - m_from) / double(m_to - m_from) * (x1 - x0));
    };
    for (int band = 0; band < 3; ++band) {
        const int y = 2 + band * (bandHeight + 2);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y, captionWidth, bandHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QLatin1String(captions[band]));
        p.fillRect(QRect(x0, y, x1 - x0, bandHeight), QColor(245, 245, 245));
        for (std::size_t i = 0; i < m_samples.size(); ++i) {
            const TimelineSample& s = m_samples[i];
            const qint64 end = i + 1 < m_samples.size() ? m_samples[i + 1].t : m_to;
            if (end < m_from || s.t > m_to)
                continue;
            const QColor colour = band == 0   ? registrationColour(s.registration)
                                  : band == 1 ? callColour(s.call)
                                              : simColour(s.sim);
            const int a = xOf(s.t), b = std::max(xOf(end), a + 1);
            p.fillRect(QRect(a, y, b - a, bandHeight), colour);
            if (band == 2 && s.sim > 0 && b - a > 16) {
                p.setPen(Qt::white);
                p.drawText(QRect(a, y, b - a, bandHeight), Qt::AlignCenter, QString::number(s.sim));
            }
        }
    }
}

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
        auto* series = new QLineSeries(chart);
        chart->addSeries(series);
        auto* x = new QDateTimeAxis(chart);
        x->setFormat(QStringLiteral("HH:mm"));
        x->setTickCount(5);
        auto* y = new QValueAxis(chart);
        y->setRange(-115, -45);
        y->setTickType(QValueAxis::TicksDynamic);
        y->setTickAnchor(-110);
        y->setTickInterval(20);
        y->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        auto* view = new QChartView(chart, this);
        view->setObjectName(QStringLiteral("chtTimeline_%1").arg(port));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(150);
        auto* strip = new StateStrip(this);
        strip->setObjectName(QStringLiteral("stpTimeline_%1").arg(port));
        connect(chart, &QChart::plotAreaChanged, strip, [strip, view](const QRectF& area) {
            strip->setInsets(int(area.left()), int(view->width() - area.right()));
        });
        column->addWidget(view);
        column->addWidget(strip);
        ports->addLayout(column);
        m_charts[std::size_t(port - 1)] = view;
        m_signal[std::size_t(port - 1)] = series;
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
            from = first >= 0 ? std::min(first, now - 60 * 1000) : now - kHourMs;
        }
        std::vector<TimelineSample> samples = m_timeline.range(port, from, now, kMaxPoints);
        QList<QPointF> points;
        points.reserve(qsizetype(samples.size() * 2 + 1));
        // A step line: each level holds until the next sample; a gap while the signal is unknown.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const TimelineSample& s = samples[i];
            const qint64 end = i + 1 < samples.size() ? samples[i + 1].t : now;
            if (!s.hasSignal())
                continue;
            points << QPointF(double(std::max(s.t, from)), s.signalDb) << QPointF(double(end), s.signalDb);
        }
        m_signal[std::size_t(port - 1)]->replace(points);
        const qint64 span = now - from;
        m_axes[std::size_t(port - 1)]->setFormat(
            span > 20 * kHourMs ? datedisplay::dayFormat(m_timeline.dateOrder()) + QStringLiteral("<br>HH:mm")
            : span > 10 * 60 * 1000 ? QStringLiteral("HH:mm")
                                    : QStringLiteral("HH:mm:ss"));
        m_axes[std::size_t(port - 1)]->setRange(QDateTime::fromMSecsSinceEpoch(from),
                                                QDateTime::fromMSecsSinceEpoch(now));
        m_strips[std::size_t(port - 1)]->setSamples(std::move(samples), from, now);
    }
}
