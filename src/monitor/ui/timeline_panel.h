#pragma once

#include "monitor/port_timeline_sample.h"
#include "settings/date_display.h"

#include <QList>
#include <QPointF>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class PortTimeline;
class QAreaSeries;
class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;
class Timer;
class TimerSource;

// The states of a port over time as three coloured bands: registration, call and SIM in use. A period
// without a connection is hatched grey across all three, "no connection" written in it when it is wide
// enough and its times in its tool tip.
class StateStrip : public QWidget {
    Q_OBJECT
public:
    explicit StateStrip(QWidget* parent = nullptr);
    void setView(TimelineView view, qint64 from, qint64 to);
    const TimelineView& view() const { return m_view; }
    // Left and right inset, so the bands line up with the chart's plot area.
    void setInsets(int left, int right);
    void setDateOrder(datedisplay::DateOrder order) { m_order = order; }
    // The tool tip at a point of the strip: the gap's times over a gap, else empty.
    QString toolTipAt(const QPoint& point) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int xOf(qint64 t) const;

    TimelineView m_view;
    datedisplay::DateOrder m_order = datedisplay::DateOrder::YearFirst;
    qint64 m_from = 0;
    qint64 m_to = 1;
    int m_left = 0;
    int m_right = 0;
};

// The port timelines under the monitor's port cells (framTimeline): for each
// port a strip chart of its signal level and the bands of its registration,
// call and SIM, over the last hour, the last 24 hours or all that is stored
// (cmbTimelineRange). Drawn at most once a second, only when something changed.
class TimelinePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawMs = 1000;
    static constexpr int kMaxPoints = 1500;
    enum Range { LastHour = 0, LastDay = 1, Stored = 2 };

    TimelinePanel(PortTimeline& timeline, TimerSource& timers, std::function<qint64()> now,
                  QWidget* parent = nullptr);
    ~TimelinePanel() override;

    void setRange(Range range);
    // Draws now instead of at the next tick.
    void redraw();
    QChartView* chart(int port) const { return m_charts.at(std::size_t(port - 1)); }
    StateStrip* strip(int port) const { return m_strips.at(std::size_t(port - 1)); }
    // The runs of a port's signal line now drawn, each unbroken.
    std::vector<QList<QPointF>> signalRuns(int port) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void drawSignal(int port, const TimelineView& view);
    void drawGaps(int port, const TimelineView& view, qint64 from, qint64 to);

    PortTimeline& m_timeline;
    std::function<qint64()> m_now;
    std::unique_ptr<Timer> m_redraw;
    QComboBox* m_range = nullptr;
    std::array<QChartView*, 2> m_charts{};
    // A signal line is one series per unbroken run: a gap or an unknown level breaks it.
    std::array<std::vector<QLineSeries*>, 2> m_signal{};
    std::array<QAreaSeries*, 2> m_gapAreas{};
    std::array<QValueAxis*, 2> m_levelAxes{};
    std::array<QDateTimeAxis*, 2> m_axes{};
    std::array<StateStrip*, 2> m_strips{};
};
