/*
 * Reads the debug-traffic switches from the command line and runs the resulting flood and raw
 * pushes on a GatewaySim. readDebugTrafficOptions hands back a DebugTraffic only when every switch
 * given parses, and DebugTrafficDriver wires it up in its constructor: raw bytes go out on each
 * clientConnected signal and, if asked, on a repeating timer, while a flood timer fires every
 * kTickMs and floodTick works out from elapsed time how many lines are owed. The flood's lines are
 * built once from one round of indication fields and sent in rotation.
 */
#include "debug_traffic.h"

#include "gateway_sim.h"
#include "indication_script.h"
#include "seams/timer_source.h"

#include <QCommandLineParser>
#include <algorithm>

namespace gwsim {

namespace {
// The option names are shared by addDebugTrafficOptions and readDebugTrafficOptions, so a switch
// is registered and read under the same name.
const QString kFlood = QStringLiteral("flood");
const QString kPushRaw = QStringLiteral("push-raw");
const QString kPushRawEvery = QStringLiteral("push-raw-every");

// Returns -1 for anything that is not a hex digit, in either case, so the caller can refuse the
// escape.
int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Empty text is refused, and unlike toLongLong alone this also refuses signs and spaces.
bool allDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; });
}
} // namespace

// "500:2000" gives 500 lines a second and 2000 lines in all; "500" leaves the count 0, meaning no
// end; "0", "500:0" and "1:2:3" are refused. The outputs are written only on success, and
// toLongLong's ok also refuses a digit string too long to fit.
bool parseFlood(const QString& text, int* perSecond, qint64* count) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2 || !allDigits(parts[0]) || (parts.size() == 2 && !allDigits(parts[1])))
        return false;
    bool ok = false;
    const qint64 rate = parts[0].toLongLong(&ok);
    if (!ok || rate < 1 || rate > DebugTraffic::kMaxFloodRate)
        return false;
    qint64 total = 0;
    if (parts.size() == 2) {
        total = parts[1].toLongLong(&ok);
        if (!ok || total < 1)
            return false;
    }
    *perSecond = int(rate);
    *count = total;
    return true;
}

bool parseRawBytes(const QString& text, QByteArray* bytes, QString* error) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Every character must fit one Latin-1 byte, since it is copied straight in as that byte.
        if (c.unicode() > 0xff) {
            *error = QStringLiteral("\"%1\" is not a byte").arg(c);
            return false;
        }
        if (c != QLatin1Char('\\')) {
            out += char(c.unicode());
            continue;
        }
        // The backslash was the last character, so there is no escape letter to read.
        if (++i >= text.size()) {
            *error = QStringLiteral("a lone \\ at the end");
            return false;
        }
        switch (text[i].unicode()) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            // Each digit is checked against the text's end separately; on success i skips both
            // digits, so "\x0d" adds one byte and continues after the "d".
            const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                *error = QStringLiteral("\\x needs two hex digits");
                return false;
            }
            out += char(high * 16 + low);
            i += 2;
            break;
        }
        default:
            *error = QStringLiteral("unknown escape \\%1").arg(text[i]);
            return false;
        }
    }
    // Any non-empty text yields at least one byte, so this refuses only empty text; *bytes stays
    // untouched on every failure.
    if (out.isEmpty()) {
        *error = QStringLiteral("no bytes");
        return false;
    }
    *bytes = out;
    return true;
}

void addDebugTrafficOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        kFlood,
        QStringLiteral("Send indication lines at <rate> lines per second to every open channel, "
                       "<count> lines in all (no end without it)."),
        QStringLiteral("rate[:count]")));
    parser.addOption(QCommandLineOption(
        kPushRaw,
        QStringLiteral("Push these bytes as they stand when a TCP client connects; escapes \\r \\n \\t \\0 "
                       "\\\\ \\xHH."),
        QStringLiteral("bytes")));
    parser.addOption(QCommandLineOption(
        kPushRawEvery, QStringLiteral("Also push the --push-raw bytes every <ms> to every open channel."),
        QStringLiteral("ms")));
}

bool readDebugTrafficOptions(const QCommandLineParser& parser, DebugTraffic* traffic, QString* error) {
    // Values are gathered in a local copy, so *traffic changes only when every switch has parsed.
    DebugTraffic read;
    if (parser.isSet(kFlood) && !parseFlood(parser.value(kFlood), &read.floodPerSecond, &read.floodCount)) {
        *error = QStringLiteral("gateway-sim: --flood takes <lines-per-second>[:<count>], a rate of 1 to %1 "
                                "and a count of at least 1, not \"%2\"")
                     .arg(DebugTraffic::kMaxFloodRate)
                     .arg(parser.value(kFlood));
        return false;
    }
    if (parser.isSet(kPushRaw)) {
        QString why;
        if (!parseRawBytes(parser.value(kPushRaw), &read.rawBytes, &why)) {
            *error = QStringLiteral("gateway-sim: --push-raw: %1 in \"%2\"").arg(why, parser.value(kPushRaw));
            return false;
        }
    }
    if (parser.isSet(kPushRawEvery)) {
        const QString text = parser.value(kPushRawEvery);
        // allDigits runs before toInt so signs and spaces are refused; toInt's ok also fails on a
        // value too large for an int.
        bool ok = allDigits(text);
        const int ms = ok ? text.toInt(&ok) : 0;
        if (!ok || ms < 1) {
            *error =
                QStringLiteral("gateway-sim: --push-raw-every takes a number of milliseconds of at least 1, "
                               "not \"%1\"")
                    .arg(text);
            return false;
        }
        // The value is checked first, so a bad number is reported even when --push-raw is missing
        // as well.
        if (!parser.isSet(kPushRaw)) {
            *error = QStringLiteral("gateway-sim: --push-raw-every needs --push-raw");
            return false;
        }
        read.rawEveryMs = ms;
    }
    *traffic = read;
    return true;
}

DebugTrafficDriver::DebugTrafficDriver(GatewaySim& sim, TimerSource& timers, const DebugTraffic& traffic,
                                       std::function<qint64()> nowMs, QObject* parent)
    : QObject(parent), m_sim(sim), m_traffic(traffic), m_nowMs(std::move(nowMs)),
      m_floodTimer(timers.createTimer()), m_rawTimer(timers.createTimer()) {
    // Nothing is connected or started without raw bytes, so --push-raw-every alone would do
    // nothing here; readDebugTrafficOptions refuses that case.
    if (!m_traffic.rawBytes.isEmpty()) {
        connect(&m_sim, &GatewaySim::clientConnected, this, [this] { m_sim.pushRaw(m_traffic.rawBytes); });
        if (m_traffic.rawEveryMs > 0) {
            connect(m_rawTimer.get(), &Timer::timeout, this, [this] { m_sim.pushRaw(m_traffic.rawBytes); });
            m_rawTimer->start(m_traffic.rawEveryMs);
        }
    }
    if (m_traffic.floodPerSecond > 0) {
        // The ending follows the nulAfterCr fault as it stands at construction; a later change of
        // faults does not alter the prepared lines.
        const QByteArray ending = m_sim.faults().nulAfterCr ? QByteArray("\r\0", 2) : QByteArray("\r");
        for (const QString& fields : IndicationScript::round(m_sim.state()))
            m_cycle << QByteArray("I_ALR") + fields.toLatin1() + ending;
        connect(m_floodTimer.get(), &Timer::timeout, this, &DebugTrafficDriver::floodTick);
        m_floodTimer->start(kTickMs);
    }
}

DebugTrafficDriver::~DebugTrafficDriver() = default;

bool DebugTrafficDriver::flooding() const {
    return m_floodTimer->isActive();
}

bool DebugTrafficDriver::channelOpen() const {
    // A channel counts as open when a TCP client is connected or a pty has a path.
    return m_sim.hasClient() || !m_sim.ptyPath().isEmpty();
}

qint64 DebugTrafficDriver::now() const {
    // Without a clock the tick count stands in for time, 10 ms a tick, which matches exactly when
    // the timers are simulated.
    return m_nowMs ? m_nowMs() : m_ticks * kTickMs;
}

void DebugTrafficDriver::floodTick() {
    ++m_ticks;
    if (!channelOpen()) {
        m_base = -1; // the pace starts again with the next client, without a backlog
        return;
    }
    const qint64 t = now();
    if (m_base < 0) {
        // The base is set one tick back so the first tick already owes lines: at 100 lines a
        // second, 10 ms elapsed gives 1 line due.
        m_base = t - kTickMs;
        m_sentSinceBase = 0;
    }
    // Integer division keeps the total exact over time: at 250 lines a second, 40 ms after the
    // base 10 lines are owed, so if 7 went out before, 3 are due now.
    qint64 due = qint64(m_traffic.floodPerSecond) * (t - m_base) / 1000 - m_sentSinceBase;
    // After a stall (a slow reader, a busy machine) at most one second's worth goes at once.
    if (due > m_traffic.floodPerSecond) {
        // The lines skipped are written off as sent, so they are never owed later and the pace
        // does not try to catch up.
        m_sentSinceBase += due - m_traffic.floodPerSecond;
        due = m_traffic.floodPerSecond;
    }
    // With a count, no tick sends past the remaining lines.
    if (m_traffic.floodCount > 0)
        due = std::min(due, m_traffic.floodCount - m_sent);
    if (due > 0) {
        QByteArray bytes;
        for (qint64 i = 0; i < due; ++i) {
            bytes += m_cycle.at(m_next);
            m_next = (m_next + 1) % m_cycle.size();
        }
        // All lines due in a tick go out in a single pushRaw call to every open channel.
        m_sim.pushRaw(bytes);
        m_sentSinceBase += due;
        m_sent += due;
    }
    // The timer stops once the count is reached, so flooding() turns false, and the signal carries
    // the total sent.
    if (m_traffic.floodCount > 0 && m_sent >= m_traffic.floodCount) {
        m_floodTimer->stop();
        emit floodFinished(m_sent);
    }
}

} // namespace gwsim
