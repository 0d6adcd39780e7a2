#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class GatewaySim;
class QCommandLineParser;
class Timer;
class TimerSource;

namespace gwsim {

// Traffic for trying the console's debug page without hardware: a flood of
// indication lines at a steady rate, and raw bytes pushed as they stand.
struct DebugTraffic {
    static constexpr int kMaxFloodRate = 1'000'000; // lines per second

    int floodPerSecond = 0; // 0: no flood
    qint64 floodCount = 0;  // lines in all; 0: no end
    QByteArray rawBytes;    // pushed when a TCP client connects
    int rawEveryMs = 0;     // and then every rawEveryMs to every open channel; 0: only at connect
};

// "<lines-per-second>[:<count>]", rate 1..kMaxFloodRate, count >= 1.
bool parseFlood(const QString& text, int* perSecond, qint64* count);
// Text with C escapes: \r \n \t \0 \\ \xHH (two hex digits); other characters
// stand for themselves (Latin-1). Empty text, a lone backslash or an unknown
// escape is refused and *error names the fault.
bool parseRawBytes(const QString& text, QByteArray* bytes, QString* error);

// The switches --flood, --push-raw and --push-raw-every.
void addDebugTrafficOptions(QCommandLineParser& parser);
// Reads them from a parsed command line. On a bad value returns false and
// *error is the whole message for stderr.
bool readDebugTrafficOptions(const QCommandLineParser& parser, DebugTraffic* traffic, QString* error);

// Runs the traffic on a simulator. The flood goes to every open channel
// (TCP client, pty) in slices every kTickMs, rotating through a round of the
// gateway's own indications; it waits while no channel is open and stops
// after its count.
class DebugTrafficDriver : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 10;

    // nowMs: a clock in milliseconds for the flood's pace; without one the
    // ticks are counted (exact in simulated time).
    DebugTrafficDriver(GatewaySim& sim, TimerSource& timers, const DebugTraffic& traffic,
                       std::function<qint64()> nowMs = {}, QObject* parent = nullptr);
    ~DebugTrafficDriver() override;

    qint64 floodSent() const { return m_sent; }
    bool flooding() const;

signals:
    void floodFinished(qint64 lines);

private:
    bool channelOpen() const;
    qint64 now() const;
    void floodTick();

    GatewaySim& m_sim;
    DebugTraffic m_traffic;
    std::function<qint64()> m_nowMs;
    std::unique_ptr<Timer> m_floodTimer;
    std::unique_ptr<Timer> m_rawTimer;
    QList<QByteArray> m_cycle; // the flood's lines with their ending
    qsizetype m_next = 0;
    qint64 m_ticks = 0;
    qint64 m_base = -1; // when the flood's current run began
    qint64 m_sentSinceBase = 0;
    qint64 m_sent = 0;
};

} // namespace gwsim
