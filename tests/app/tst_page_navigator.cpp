/*
 * Table-driven checks of the page navigation helpers: which pressed keys PageNavigator keeps as
 * the remembered key, the page index each key maps to, how a port number and caption come from x,
 * y or a key, and how PadText fills a string. Each test slot reads its row from the matching _data
 * slot through QFETCH, so a new case is a new row with every column in the declared order.
 */
#include "app/page_navigator.h"
#include "model/node_keys.h"
#include "test_main.h"

#include <QTest>

class TestPageNavigator : public QObject {
    Q_OBJECT
private slots:
    // Rows give the keys pressed in order and the key expected afterwards. With no presses the
    // navigator reports "main", and "DBG" comes back as "dbg", so the expected values are in lower
    // case.
    void remembersOnlyPageKeys_data() {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("nothing pressed") << QStringList{} << "main";
        QTest::newRow("system is not remembered") << QStringList{"isdn"} << "main";
        QTest::newRow("call then system") << QStringList{"call", "isdn"} << "call";
        QTest::newRow("debug in capitals") << QStringList{"DBG"} << "dbg";
        // "sim" and "connect" pressed after "dela" leave "dela" as the remembered key.
        QTest::newRow("monitor and connect are not pages") << QStringList{"dela", "sim", "connect"} << "dela";
        QTest::newRow("last of several") << QStringList{"tsl", "main", "dela"} << "dela";
    }
    void remembersOnlyPageKeys() {
        QFETCH(QStringList, presses);
        QFETCH(QString, remembered);
        PageNavigator navigator;
        for (const QString& key : presses)
            navigator.pressed(key);
        QCOMPARE(navigator.getKetPressed(), remembered);
    }

    // Pages run 0 to 5 in this order. "Call" with a capital still gives 2, and keys that open no
    // page give -1.
    void pageOfEachKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("page");
        QTest::newRow("main") << "main" << 0;
        QTest::newRow("isdn") << "isdn" << 1;
        QTest::newRow("call") << "Call" << 2;
        QTest::newRow("tsl") << "tsl" << 3;
        QTest::newRow("dbg") << "dbg" << 4;
        QTest::newRow("dela") << "dela" << 5;
        QTest::newRow("monitor opens a window, not a page") << "sim" << -1;
        QTest::newRow("connect") << "connect" << -1;
    }
    void pageOfEachKey() {
        QFETCH(QString, key);
        QFETCH(int, page);
        QCOMPARE(PageNavigator::pageForKey(key), page);
    }

    // The number comes from the key when there is one, otherwise from x and y: x 1, y 2 with no
    // key gives 2, while MOD12 gives 2 whatever x and y are.
    void portNumbers_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no key uses x and y") << 1 << 2 << "" << 2 << "Port 0";
        QTest::newRow("port key MOD11") << 0 << 0 << "MOD11" << 1 << "Port 1";
        QTest::newRow("port key MOD12 overrides x, y") << 1 << 1 << "MOD12" << 2 << "Port 2";
        QTest::newRow("SIM key names its port") << 0 << 0 << "SIM121" << 2 << "Port 2";
        QTest::newRow("CDMA port") << 0 << 0 << "CDM11" << 1 << "Port 1";
    }
    void portNumbers() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, key);
        QFETCH(int, number);
        QFETCH(QString, caption);
        QCOMPARE(getNumPort(x, y, key), number);
        // The caption is compared only for rows with a key, so the "Port 0" of the first row is
        // never checked.
        if (!key.isEmpty())
            QCOMPARE(getTextPort(key), caption);
    }

    // Pads on the left unless right is true. Text already as long as length stays unchanged, and
    // empty text becomes fill characters only, "" to "00".
    void padText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("padded");
        QTest::newRow("left zero") << "7" << 2 << false << "07";
        QTest::newRow("right fill") << "7" << 3 << true << "700";
        QTest::newRow("already long enough") << "123" << 2 << false << "123";
        QTest::newRow("empty") << "" << 2 << false << "00";
    }
    void padText() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(bool, right);
        QFETCH(QString, padded);
        QCOMPARE(PadText(text, length, QLatin1Char('0'), right), padded);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestPageNavigator)
#include "tst_page_navigator.moc"
