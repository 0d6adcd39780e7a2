#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class AlarmHistoryDialog;
class AlarmPanel;
class CellView;
class ColorChooser;
class DtmfPanel;
class GatewayMonitor;
class LampPicture;
class PortCell;
class ProgressBarView;
class Prompter;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class Timer;
class TimerSource;
class TimelinePanel;

// The monitor window (frmSimStatus, "Gateway Monitor"): both port cells, the
// system lamps, the B-channel rows, the gateway's clock and ESN, the talk-time
// total, and floating over them the statistics box, the cell view, the
// progress bar and the dialer. It shows the monitor and forwards clicks.
// Changes are gathered and drawn at most about 30 times a second, only for
// the parts that changed.
class SimStatusWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRepaintMs = 33;

    SimStatusWindow(GatewayMonitor& monitor, TimerSource& timers, ColorChooser& chooser, Prompter& prompter,
                    QWidget* parent = nullptr);
    ~SimStatusWindow() override;

    // The toolbar's monitor key: read the status once per connection and show.
    void open();
    PortCell* cell(int port) const { return m_cells.at(std::size_t(port - 1)); }
    QMenu* portMenu() const { return m_menu; }
    // Opens the port menu of a port at the given position (the click on its menu picture).
    void showPortMenu(int port, const QPoint& globalPos);
    // Draws what changed now instead of at the next repaint tick.
    void flush();
    TimelinePanel* timeline() const { return m_timeline; }
    AlarmPanel* alarmPanel() const { return m_alarmPanel; }
    // Number of cell redraws so far (what the benchmark counts).
    int portRedraws() const { return m_portRedraws; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum Dirty : unsigned {
        Port1 = 1,
        Port2 = 2,
        BChannels = 4,
        System = 8,
        Header = 16,
    };
    void build(TimerSource& timers);
    void buildMenu();
    void markDirty(unsigned parts);
    void drawPort(int port);
    void drawBChannels();
    void drawSystem();
    void drawHeader();
    void syncStatistics();
    void syncBusy(bool busy);
    void showDialer();
    void showLegend();
    void showAlarmRules();
    void showAlarmHistory();
    void drawAlarmMarks();
    void centre(QWidget* floating);

    GatewayMonitor& m_monitor;
    ColorChooser& m_chooser;
    Prompter& m_prompter;
    std::unique_ptr<Timer> m_repaint;
    unsigned m_dirty = 0;
    int m_portRedraws = 0;

    QLabel* m_slaveVersion = nullptr;
    QLabel* m_hour = nullptr;
    QLabel* m_minute = nullptr;
    QLabel* m_second = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_esn = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_allocation = nullptr;
    std::array<PortCell*, 2> m_cells{};
    std::array<LampPicture*, 3> m_systemLamps{}; // COM, LAN, ISDN
    std::array<QWidget*, 2> m_linkRows{};        // COM, LAN rows (caption and lamp)
    std::array<QCheckBox*, 2> m_bchBoxes{};
    std::array<std::array<QLabel*, 2>, 2> m_bchLabels{}; // number, cause
    std::array<QWidget*, 2> m_bchRows{};
    QPushButton* m_refresh = nullptr;
    QFrame* m_statistics = nullptr;
    QLabel* m_statisticsTitle = nullptr;
    QLabel* m_statisticsText = nullptr;
    CellView* m_cellView = nullptr;
    ProgressBarView* m_bar = nullptr;
    DtmfPanel* m_dialer = nullptr;
    QMenu* m_menu = nullptr;
    TimelinePanel* m_timeline = nullptr;
    AlarmPanel* m_alarmPanel = nullptr;
    QPointer<AlarmHistoryDialog> m_alarmHistory;
};
