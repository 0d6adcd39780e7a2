/*
 * Simulates a gateway's call-record store, keeping records per two-digit MCU and answering R_CDR
 * and C_CDR request lines. Calls enter through addCall, directly or from the sample and long-call
 * generators, and a timer started by startCalls adds one sample call per tick. answer() reports a
 * store's count, hands out its oldest record, or deletes a record by id when it is confirmed.
 * Counters in m_faults bend these replies (wrong count, malformed or repeated records, ignored
 * confirmations, a cut link, lost, repeated or delayed OKs), each used up one reply at a time.
 */
#include "cdr_gateway.h"
#include "sim_text.h"

#include "seams/timer_source.h"

namespace gwsim {

namespace {

QString fieldsOf(const SimCall& c) {
    // Packs callType into bits 0-2, sim into bits 3-5, 0x40 for port 2 and 0x80 for incoming:
    // callType 2, sim 3, port 2, incoming gives 2 + 24 + 64 + 128 = 218.
    const int type =
        (c.callType & 0x07) | ((c.sim & 0x07) << 3) | (c.port == 2 ? 0x40 : 0) | (c.incoming ? 0x80 : 0);
    // An unanswered call gets fourteen zeros in place of its answer time, as wide as a timeString
    // result.
    const QString zero = QStringLiteral("00000000000000");
    const QStringList f{QString::number(type),
                        c.simId,
                        c.dialed,
                        c.calling,
                        CdrGateway::timeString(c.originated),
                        c.answered.isValid() ? CdrGateway::timeString(c.answered) : zero,
                        CdrGateway::timeString(c.disconnected),
                        c.clearCause,
                        c.releaseCause,
                        QString::number(c.signal),
                        c.bcch,
                        c.operatorId};
    return f.join(QLatin1Char(','));
}

} // namespace

CdrGateway::CdrGateway(TimerSource& timers, std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent), m_timers(timers), m_clock(std::move(clock)), m_callTimer(timers.createTimer()) {
    connect(m_callTimer.get(), &Timer::timeout, this, [this] { addSampleCalls(1); });
}

CdrGateway::~CdrGateway() = default;

// Parts in order: second, minute, hour, day, weekday, month, year within the century; for example,
// a Tuesday gives Qt's dayOfWeek 2, which becomes weekday 3.
QString CdrGateway::timeString(const QDateTime& m) {
    const QDate d = m.date();
    const QTime t = m.time();
    const int weekday = d.dayOfWeek() % 7 + 1; // Sunday 01 ... Saturday 07
    return two(t.second()) + two(t.minute()) + two(t.hour()) + two(d.day()) + two(weekday) + two(d.month()) +
           two(d.year() % 100);
}

QString CdrGateway::recordAnswer(const QString& mcu, const QString& id, const QString& fields) {
    return QStringLiteral("A_CDR") + mcu + QStringLiteral(",1,") + id + QLatin1Char(',') + fields;
}

bool CdrGateway::validMcu(QStringView mcu) {
    // Accepts only "10" to "99": exactly two digits, the first not zero.
    return mcu.size() == 2 && mcu[0] >= u'1' && mcu[0] <= u'9' && mcu[1] >= u'0' && mcu[1] <= u'9';
}

bool CdrGateway::handles(const QString& line) const {
    return line.startsWith(QLatin1String("R_CDR")) || line.startsWith(QLatin1String("C_CDR"));
}

QString CdrGateway::addCall(const SimCall& call, const QString& mcu) {
    // One counter across all MCUs, so ids never repeat between stores; appending keeps each store
    // oldest-first, which answer() relies on.
    const QString id = QString::number(m_nextId++);
    m_stores[mcu].push_back({id, fieldsOf(call)});
    return id;
}

void CdrGateway::addSampleCalls(int n) {
    // With no clock, a fixed instant is used so that sample calls come out the same on every run.
    const QDateTime now = m_clock ? m_clock() : QDateTime(QDate(2026, 3, 31), QTime(23, 58, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        // The seed is shared with addLongCalls, so every generated call, of either kind, gets its
        // own k.
        const int k = m_sampleSeed++;
        SimCall c;
        c.port = 1 + k % 2;
        c.sim = (k / 2) % 4;
        c.incoming = (k / 3) % 2 == 1;
        c.callType = 1 + k % 4;
        c.simId = QStringLiteral("8997201%1").arg(1000000 + k * 37 % 900000);
        c.dialed = QStringLiteral("05%1").arg(10000000 + k * 7919 % 89999999);
        c.calling = c.incoming ? QStringLiteral("03%1").arg(5550000 + k % 9999) : QString();
        c.signal = 5 + k % 27;
        c.clearCause = QString::number(16 + k % 3);
        const int length = 5 + (k * 53) % 400;
        // Every sixth call crosses midnight at a month's end; every seventh is never answered.
        QDateTime end = now.addSecs(-60LL * (n - i));
        if (k % 6 == 5)
            end = QDateTime(QDate(2026, 1, 31).addMonths(k % 12).addDays(1), QTime(0, 1, 7), Qt::UTC);
        c.disconnected = end;
        // Twelve seconds of ringing, then the talk time: k = 0 gives length 5, so originated is
        // end − 17 s and answered is end − 5 s.
        c.originated = end.addSecs(-length - 12);
        if (k % 7 != 6)
            c.answered = end.addSecs(-length);
        addCall(c);
    }
}

void CdrGateway::addLongCalls(int n) {
    const QDateTime now = m_clock ? m_clock() : QDateTime(QDate(2026, 3, 31), QTime(23, 58, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        const int k = m_sampleSeed++;
        SimCall c;
        c.port = 1 + k % 2;
        c.sim = k % 4;
        c.incoming = k % 2 == 1;
        c.dialed = QStringLiteral("05%1").arg(10000000 + k * 7919 % 89999999);
        // Lines of about 330 to 1,350 characters: the end of each field is what a cut loses.
        const int extra = 120 + (k * 97) % 800;
        c.calling =
            QStringLiteral("03") + QString(extra / 4, QLatin1Char('0' + k % 10)) + QStringLiteral("99");
        c.operatorId = QStringLiteral("Operator %1 ").arg(k) + QString(extra, QLatin1Char('x')) +
                       QStringLiteral(" end%1").arg(k);
        c.disconnected = now.addSecs(-60LL * (n - i));
        c.answered = c.disconnected.addSecs(-30 - k % 300);
        c.originated = c.answered.addSecs(-9);
        addCall(c);
    }
}

void CdrGateway::startCalls(int intervalMs) {
    // Zero or a negative interval stops the periodic calls.
    if (intervalMs <= 0) {
        m_callTimer->stop();
        return;
    }
    m_callTimer->start(intervalMs);
}

int CdrGateway::held(const QString& mcu) const {
    const auto it = m_stores.find(mcu);
    return it == m_stores.end() ? 0 : int(it->second.size());
}

QStringList CdrGateway::heldRecords(const QString& mcu) const {
    QStringList lines;
    const auto it = m_stores.find(mcu);
    if (it != m_stores.end())
        for (const Held& h : it->second)
            lines << recordAnswer(mcu, h.id, h.fields);
    return lines;
}

CdrGateway::Reply CdrGateway::answer(const QString& line) {
    Reply reply;
    // The MCU is the two characters after the five-letter command, and the text after it must
    // start with a comma: "R_CDR10,2" gives mcu "10" and args ["", "2"].
    const QString mcu = line.mid(5, 2);
    const QStringList args = line.mid(7).split(QLatin1Char(','));
    if (!validMcu(mcu) || args.size() < 2 || !args[0].isEmpty())
        return reply;
    // Indexing creates an empty store for a valid MCU not seen before.
    auto& store = m_stores[mcu];
    const QString& kind = args[1];
    if (line.startsWith(QLatin1String("R_CDR")) && kind == u"2") {
        // The fault offset shifts the reported count, never below zero.
        const int count = std::max(0, int(store.size()) + m_faults.countOffset);
        reply.lines << QStringLiteral("A_CDR") + mcu + QStringLiteral(",2,") + QString::number(count);
    } else if (line.startsWith(QLatin1String("R_CDR")) && kind == u"1") {
        if (store.empty()) {
            // An empty store answers with id 0 and 255 in place of the fields.
            reply.lines << QStringLiteral("A_CDR") + mcu + QStringLiteral(",1,0,255");
            return reply;
        }
        const Held& oldest = store.front();
        // A malformed reply keeps the record held; it puts "7x" in place of the type and drops the
        // first field. Only a C_CDR confirmation removes a record.
        if (m_faults.malformedRecords > 0) {
            --m_faults.malformedRecords;
            reply.lines << QStringLiteral("A_CDR") + mcu + QStringLiteral(",1,") + oldest.id +
                               QStringLiteral(",7x,") + oldest.fields.section(QLatin1Char(','), 1);
            return reply;
        }
        const QString record = recordAnswer(mcu, oldest.id, oldest.fields);
        reply.lines << record;
        if (m_faults.repeatRecords > 0) {
            --m_faults.repeatRecords;
            reply.lines << record;
        }
        if (m_faults.unaskedOks > 0) {
            --m_faults.unaskedOks;
            reply.lines << QStringLiteral("OK#") + mcu;
        }
    } else if (line.startsWith(QLatin1String("C_CDR")) && kind == u"2" && args.size() >= 3) {
        const QString& id = args[2];
        // The confirmed id may be any held record, not only the oldest.
        const auto it = std::find_if(store.begin(), store.end(), [&id](const Held& h) { return h.id == id; });
        if (it == store.end())
            return reply; // not held: nothing to confirm
        if (m_faults.ignoreAcks > 0) {
            --m_faults.ignoreAcks;
            return reply;
        }
        // The record is erased and counted before the cut-link and lost-OK faults apply, so the
        // gateway has deleted it even when no OK is sent.
        store.erase(it);
        ++m_acknowledged;
        if (m_faults.cutAfterDelete > 0) {
            --m_faults.cutAfterDelete;
            reply.cutLink = true;
            return reply;
        }
        if (m_faults.loseOk > 0) {
            --m_faults.loseOk;
            return reply;
        }
        QStringList oks{QStringLiteral("OK#") + mcu};
        if (m_faults.repeatOks > 0) {
            --m_faults.repeatOks;
            oks << oks.front();
        }
        // Delayed OKs go out separately: the caller sends lateLines after delayMs.
        if (m_faults.delayOkMs > 0) {
            reply.lateLines = oks;
            reply.delayMs = m_faults.delayOkMs;
        } else {
            reply.lines << oks;
        }
    }
    return reply;
}

} // namespace gwsim
