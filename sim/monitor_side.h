#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace gwsim {

struct Faults;
struct GatewayState;

// Per-SIM call statistics, as R_STR reports them.
struct SimStatistics {
    qint64 talkSeconds = 0;
    qint64 dialed = 0;
    qint64 success = 0;
    QString simId;
};

// One radio cell: MCC, LAC, CI, BSIC, BCCH and RX level as the gateway writes them.
struct CellData {
    QString mcc, lac, ci, bsic, bcch, rx;
    QStringList fields() const { return {mcc, lac, ci, bsic, bcch, rx}; }
};

struct PortCells {
    CellData serving;
    std::vector<CellData> neighbours; // zero to six
    QString fixedBcch;                // empty: automatic cell selection
};

// An indication to send later, after a command (a reset re-registers the ports).
struct LaterIndication {
    int delayMs = 0;
    QString fields; // the field text of the I_ALR line
};

// The monitor's side of the gateway: SIM statistics that follow the simulated
// calls, cell information with fixed or automatic BCCH, module resets and
// DTMF digits into a connected call.
class MonitorSide {
public:
    MonitorSide();

    // The answer lines to a monitor line, or nothing when the line is not one of
    // R_STR, C_STR, R_CLM, R_CLN, C_CLM, C_RST, C_TGN.
    std::optional<QStringList> answer(const QString& line, GatewayState& state, const Faults& faults);
    // Statistics follow the calls the indications tell of.
    void followIndication(const QString& fieldText);
    // Indications a command left for later; taking them empties the list.
    std::vector<LaterIndication> takeLater();

    std::array<std::array<SimStatistics, 4>, 2> statistics;
    std::array<PortCells, 2> cells;

private:
    QString statisticsAnswer(int port, int sim, const Faults& faults) const;
    std::vector<LaterIndication> m_later;
    std::array<qint64, 2> m_callStart{}; // seconds of talk the next hang-up adds
};

} // namespace gwsim
