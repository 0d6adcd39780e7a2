/*
 * Decodes "A_SIM" answers and echoed "C_SIM" commands into one SIM record of the gateway model.
 * Field 0 gives the three indexes, and updateSim runs the lambda on the matching record. An answer
 * overwrites every setting; a command overwrites only the fields it carries, so a partial command
 * keeps the others. When updateSim reports that nothing was stored, the line is rejected by
 * throwing.
 */
#include "sim_settings_codec.h"

#include "config/received_fields.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"

namespace simsettings {

namespace {

constexpr int kTimeRows = 4;
constexpr int kDays = 7;

// A time field holds start minutes, start hours, end minutes, end hours (eight digits).
void applyTimeTable(SimRecord& r, const ReceivedFields& f) {
    // Row n reads its time from field 9+2n and its day mask from field 10+2n, so row 1 uses fields
    // 11 and 12 and row 4 uses fields 17 and 18.
    for (int row = 1; row <= kTimeRows; ++row) {
        const QString& t = f[9 + 2 * row];
        const long long mask = leadingNumber(f[10 + 2 * row]);
        const auto k = std::size_t(row - 1);
        // For example, "30081517" gives a start of "08:30" and an end of "17:15".
        r.fromTime[k] = t.mid(2, 2) + QLatin1Char(':') + t.mid(0, 2);
        r.toTime[k] = t.mid(6, 2) + QLatin1Char(':') + t.mid(4, 2);
        // Day slot d tests bit 64>>d, so a mask of 65 ticks slot 0 (Saturday) and slot 6 (Sunday).
        for (int d = 0; d < kDays; ++d)
            r.dayFlags[k][std::size_t(d)] = (mask & (64 >> d)) ? QStringLiteral("1") : QStringLiteral("0");
    }
}

} // namespace

void apply(GatewayModel& model, const Message& message, bool isAnswer) {
    const ReceivedFields f(message.fields());
    const Indexes address = getIndexs(f[0]);
    const bool stored = model.updateSim(address[0], address[1], address[2], [&](SimRecord& r) {
        const auto take = [isAnswer](QString& target, const QString& value, bool present) {
            if (isAnswer || present)
                target = value;
        };
        // Predial and PIN count as present only when they are not blank after trimming. The other
        // fields count as present when they are not empty.
        take(r.predial, f[1], !f[1].trimmed().isEmpty());
        take(r.pin, f[2], !f[2].trimmed().isEmpty());
        take(r.callerId, QString::number(leadingNumber(f[4])), !f[4].isEmpty());
        take(r.callMinutes, f[5], !f[5].isEmpty());
        take(r.bcchLock, f[7], !f[7].isEmpty());
        take(r.rssiIndex, f[8], !f[8].isEmpty());
        take(r.bcchTimer, f[9], !f[9].isEmpty());
        take(r.operatorId, f[10], !f[10].isEmpty());
        // Only field 11, the first row's time, decides whether a command carries the time table;
        // when it does, all four rows are rewritten.
        if (isAnswer || !f[11].isEmpty())
            applyTimeTable(r, f);
    });
    if (!stored)
        throw LineAnalysisError("SIM address outside the gateway");
}

void registerCodes(ReplyDispatcher& dispatcher, GatewayModel& model) {
    dispatcher.registerCode(u"A_SIM", [&model](const Message& message) { apply(model, message, true); });
    dispatcher.registerCode(u"C_SIM", [&model](const Message& message) { apply(model, message, false); });
}

} // namespace simsettings
