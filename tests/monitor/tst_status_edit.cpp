// The status editor: a record signals exactly the parts whose values differ after it, however
// often it wrote them, also when it stopped half-way.

#include "monitor/status_fields.h"
#include "monitor/status_model.h"
#include "monitor/status_state.h"
#include "status_rig.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using Parts = StatusEdit::Parts;

// Sets the bit at each enumerator's index in an empty Parts value, so a repeated enumerator counts
// once and an empty list yields the empty set that a record reporting no change returns.
Parts partsOf(std::initializer_list<StatusEdit::Part> parts) {
    Parts set;
    for (const StatusEdit::Part part : parts)
        set.set(std::size_t(part));
    return set;
}

// Runs writes as one record on a fresh state; returns the parts the record reports.
Parts changedBy(const std::function<void(StatusEdit&, StatusState&)>& writes) {
    // A fresh state per call gives every case the same starting values, so no expected set depends
    // on what an earlier case wrote.
    StatusState state;
    StatusEdit edit(state);
    edit.begin();
    writes(edit, state);
    return edit.end();
}

} // namespace

class TestStatusEdit : public QObject {
    Q_OBJECT
private slots:
    void aRecordReportsThePartsWhoseValuesDiffer() {
        struct Case {
            const char* name;
            std::function<void(StatusEdit&, StatusState&)> writes;
            Parts expected;
        };
        // The first four cases expect the empty set: writing a field's starting value, undoing
        // writes before end, or joining pieces into the text the field already holds must all go
        // unreported.
        const QList<Case> cases{
            {"nothing written", [](StatusEdit&, StatusState&) {}, {}},
            {"the value it had",
             [](StatusEdit& e, StatusState& s) {
                 e.putText(s.ports[0].countText, QStringView(u"Count:"));
                 e.put(s.ports[1].shade, PortShade::NotActive);
             },
             {}},
            {"set and set back",
             [](StatusEdit& e, StatusState& s) {
                 // The message and the lamp are each written twice and end at their starting
                 // values, so the record compares against the values kept at begin rather than
                 // counting writes.
                 e.putText(s.ports[0].message, QStringView(u"RING MS"));
                 e.put(s.ports[0].netLed, LedState::Green);
                 e.clearText(s.ports[0].message);
                 e.put(s.ports[0].netLed, LedState::NoInfo);
             },
             {}},
            {"joined, the same text",
             [](StatusEdit& e, StatusState& s) {
                 e.putJoined(s.ports[1].bcchText, {u"BCCH", u":"});
             },
             {}},
            {"joined, another text",
             [](StatusEdit& e, StatusState& s) {
                 // The joined text now differs from the stored one, and only ports[1] was written,
                 // so Port2 alone is reported.
                 e.putJoined(s.ports[1].bcchText, {u"BCCH: ", u"17"});
             },
             partsOf({StatusEdit::Port2})},
            {"one field of each part",
             [](StatusEdit& e, StatusState& s) {
                 // Each index maps to its own part: ports[0] to Port1, ports[1] to Port2,
                 // bChannels[0] and [1] to BChannel1 and BChannel2, and system to System.
                 e.put(s.ports[0].enabled, true);
                 e.put(s.ports[1].bchNumber, 3);
                 e.putText(s.bChannels[0].cause, QStringView(u"16"));
                 e.put(s.bChannels[1].shade, BChannelStatus::kShadeIdle);
                 e.putText(s.system.slaveVersion, QStringView(u"2.1"));
             },
             partsOf({StatusEdit::Port1, StatusEdit::Port2, StatusEdit::BChannel1, StatusEdit::BChannel2,
                      StatusEdit::System})},
            {"the last field of a port",
             [](StatusEdit& e, StatusState& s) { e.put(s.ports[0].absenceLatch, true); },
             partsOf({StatusEdit::Port1})},
        };
        // The failure message reruns the case on another fresh state and prints the reported set
        // with to_string, one character per part.
        for (const Case& c : cases)
            QVERIFY2(changedBy(c.writes) == c.expected,
                     qPrintable(QStringLiteral("%1: %2").arg(
                         QLatin1String(c.name), QString::fromStdString(changedBy(c.writes).to_string()))));
    }

    void aRecordThatStopsHalfWayReportsWhatItChanged() {
        StatusState state;
        StatusEdit edit(state);
        edit.begin();
        try {
            edit.putText(state.ports[1].message, QStringView(u"SIM ABSENCE"));
            // The throw leaves the record open; end must still be called, and it reports the write
            // made before the throw.
            throw std::runtime_error("no such port");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(edit.end(), partsOf({StatusEdit::Port2}));
        // The next record starts afresh: the kept value of the last one is gone.
        edit.begin();
        // The state already holds this text from the record before, so the same write now changes
        // nothing.
        edit.putText(state.ports[1].message, QStringView(u"SIM ABSENCE"));
        QCOMPARE(edit.end(), Parts());
    }

    void nestedRecordsReportAtTheOutermostEnd() {
        StatusState state;
        StatusEdit edit(state);
        edit.begin();
        edit.put(state.system.comLed, LedState::Red);
        edit.begin();
        // comLed ends where it started, so neither end reports System; the inner end returns an
        // empty set, and the outer end still reports the write made after the inner one closed.
        edit.put(state.system.comLed, LedState::NoInfo);
        QCOMPARE(edit.end(), Parts());
        edit.put(state.ports[0].bchRed, true);
        QCOMPARE(edit.end(), partsOf({StatusEdit::Port1}));
    }

    void numberTextWritesLikeQStringNumber_data() {
        QTest::addColumn<qlonglong>("value");
        // The two limits check the widest values, including the minimum, whose magnitude does not
        // fit in a positive qlonglong.
        for (const qlonglong value :
             {0LL, 7LL, -1LL, -111LL, 1234567890123LL, std::numeric_limits<qlonglong>::max(),
              std::numeric_limits<qlonglong>::min()})
            QTest::newRow(qPrintable(QString::number(value))) << value;
    }
    void numberTextWritesLikeQStringNumber() {
        QFETCH(qlonglong, value);
        QCOMPARE(statusfields::NumberText(value).view().toString(), QString::number(value));
    }

    // Lines that leave every value as it was signal nothing, though some of their records clear a
    // cell and write it again (a record of SIM 0 clears the cell first).
    void repeatedLinesSignalNothing_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("registered, SIM 0") << QStringList{"I_ALR110,23"};
        QTest::newRow("SIM ready, SIM 0") << QStringList{"I_ALR120,40"};
        QTest::newRow("signal, absence, LAN") << QStringList{"I_ALR112,25,61", "I_ALR120,26", "I_ALR000,031"};
        QTest::newRow("monitor answer") << QStringList{"A_MON1011"};
    }
    void repeatedLinesSignalNothing() {
        QFETCH(QStringList, lines);
        statusrig::Rig rig;
        rig.feed(lines);
        // The spies are attached after the first feed, so only signals from the second feed of the
        // same lines are counted.
        QSignalSpy ports(&rig.status, &StatusModel::portChanged);
        QSignalSpy channels(&rig.status, &StatusModel::bChannelChanged);
        QSignalSpy system(&rig.status, &StatusModel::systemChanged);
        rig.feed(lines);
        QCOMPARE(ports.count() + channels.count() + system.count(), 0);
        // And the first time they did change something, so the check above can fail.
        statusrig::Rig fresh;
        QSignalSpy first(&fresh.status, &StatusModel::portChanged);
        QSignalSpy firstSystem(&fresh.status, &StatusModel::systemChanged);
        fresh.feed(lines);
        QVERIFY(first.count() + firstSystem.count() > 0);
    }
};

// The moc output included below holds the meta-object code that Q_OBJECT needs for a class
// declared in a .cpp file.
HALYARD_TEST_GUILESS_MAIN(TestStatusEdit)
#include "tst_status_edit.moc"
