#pragma once

#include "collect/collector_link.h"
#include "collect/connection_limit.h"
#include "collect/fleet_file.h"
#include "collect/store_target.h"
#include "seams/app_paths.h"

#include <QObject>
#include <QTextStream>
#include <memory>
#include <vector>

class Timer;
class TimerSource;

// The whole fleet: one CollectorLink per gateway, at most a limited number of them connected at
// once, the log (one line per event) and the status file that --status reads (collector-status.json
// in the data folder). The status file holds every gateway, so it is written at most once a second
// however many events come, and at once when the collector starts and when it finishes: the work
// per event stays the same whatever the size of the fleet.
class Collector : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TimerSource& timers;
        AppPaths paths;
        StoreTarget store;
        std::function<void(const QString& line)> log;      // one line per event
        int connections = ConnectionLimit::kMostByDefault; // gateways connected at once, at most
        // Asked while the links are set up (seconds for a fleet of thousands): true ends the set-up
        // early, so a stop asked meanwhile is not kept waiting. See setUpAbandoned().
        std::function<bool()> stopAsked = {};
    };

    static constexpr int kStatusEveryMs = 1000;
    // Links set up or started per turn of the event loop: a signal is heard between turns.
    static constexpr std::size_t kLinksPerTurn = 256;

    Collector(const Fleet& fleet, Parts parts, QObject* parent = nullptr);
    ~Collector() override;

    // True when Parts::stopAsked ended the set-up before every gateway had its link.
    bool setUpAbandoned() const { return m_setUpAbandoned; }
    // Starts every link, kLinksPerTurn per turn of the event loop; with once, each gateway is
    // downloaded once and finished() follows.
    void start(bool once);
    // Ends every link (downloads finish their record in flight); finished() follows.
    void stop();
    bool isFinished() const;
    // After a --once run: true when every gateway was downloaded.
    bool allSucceeded() const;

    const std::vector<std::unique_ptr<CollectorLink>>& links() const { return m_links; }
    QString statusFile() const;
    static QString statusFileIn(const AppPaths& paths);
    // The text --status prints for a status file, its moments in local time with the offset and in
    // the fleet's date order; false with the reason when it cannot be read.
    static bool formatStatus(const QString& statusFile, QString* text);

signals:
    void finished();

private:
    void log(const QString& text);
    void noteChange();
    void startNextLinks();
    void onLinkStopped();
    void writeStatus();
    void loadEarlierTotals();

    Parts m_parts;
    ConnectionLimit m_connections;
    std::unique_ptr<Timer> m_statusDue; // runs while a change waits to be written
    int m_dateFormat;                   // the fleet's date order, which --status follows
    std::vector<std::unique_ptr<CollectorLink>> m_links;
    std::size_t m_stoppedLinks = 0;
    std::size_t m_nextToStart = 0; // links before it were started
    bool m_once = false;
    bool m_setUpAbandoned = false;
    bool m_finishedEmitted = false;
    bool m_running = false;
};
