#pragma once

#include "monitor/port_timeline_sample.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class PortTimeline;
class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLineSeries;
class Timer;
class TimerSource;

// The states of a port over time as three coloured bands: registration, call and SIM in use.
class StateStrip : public QWidget {
    Q_OBJECT
public:
    explicit StateStrip(QWidget* parent = nullptr);
    void setSamples(std::vector<TimelineSample> samples, qint64 from, qint64 to);
    // Left and right inset, so the bands line up with the chart's plot area.
    void setInsets(int left, int right);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TimelineSample> m_samples;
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    PortTimeline& m_timeline;
    std::function<qint64()> m_now;
    std::unique_ptr<Timer> m_redraw;
    QComboBox* m_range = nullptr;
    std::array<QChartView*, 2> m_charts{};
    std::array<QLineSeries*, 2> m_signal{};
    std::array<QDateTimeAxis*, 2> m_axes{};
    std::array<StateStrip*, 2> m_strips{};
};
