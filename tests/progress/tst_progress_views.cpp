/*
 * Tests that the status bar view and the progress bar view mirror the progress objects behind
 * them. Each case drives a StatusProgress or QueueProgressClock over a SimulatedTimeSource, so
 * timed behaviour runs only when `advance` is called. It then reads the widgets back through their
 * object names and their "state" property. Button clicks go through QTest and should come back as
 * state changes on the progress object. One case also writes rendered pictures of the bar to the
 * temp directory.
 */
#include "app/ui/status_bar_view.h"
#include "progress/queue_progress_clock.h"
#include "progress/status_progress.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "widgets/progress_bar_view.h"

#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

namespace {

// Members are destroyed in reverse order, so the window and the view it owns go before the
// `progress` and `time` objects the view was built on.
struct StatusBarFixture {
    SimulatedTimeSource time;
    StatusProgress progress{time};
    // The view's link callback reads this flag on each call, so a test may set it after
    // construction.
    bool linkUp = false;
    QMainWindow window;
    StatusBarView* view;

    // The view is created with `new` and handed to the window by `setStatusBar`, so the window
    // deletes it.
    StatusBarFixture() : view(new StatusBarView(progress, [this] { return linkUp; })) {
        window.setStatusBar(view);
        window.setCentralWidget(new QWidget);
        window.resize(980, 120);
        window.show();
    }
    // Looks up a named child of the view, warning and returning null when it is absent.
    template <typename T> T* child(const QString& name) const {
        T* found = view->findChild<T*>(name);
        if (!found)
            qWarning("missing %s", qPrintable(name));
        return found;
    }
    QString text(const QString& name) const { return child<QLabel>(name)->text(); }
    // Lamps are widgets named "ucProgress_lamp_N", and their look is read back from a "state"
    // property set to "off", "on" or "paused".
    QString lamp(int i) const {
        return child<QWidget>(QString("ucProgress_lamp_%1").arg(i))->property("state").toString();
    }
};

} // namespace

class TestProgressViews : public QObject {
    Q_OBJECT
private slots:
    // Before any progress starts, both lamps are off, the bar is at zero, pause is disabled and
    // stop is enabled.
    void theStatusBarShowsItsPanelsAndImages() {
        StatusBarFixture f;
        QCOMPARE(f.view->objectName(), QString("ucProgress"));
        QCOMPARE(f.text("ucProgress_connect"), QString("Disconnected"));
        QCOMPARE(f.text("ucProgress_time"), QString("Time"));
        QCOMPARE(f.text("ucProgress_ready"), QString("Ready"));
        QVERIFY(f.child<QProgressBar>("ucProgress_bar"));
        QCOMPARE(f.child<QProgressBar>("ucProgress_bar")->value(), 0);
        QCOMPARE(f.child<QToolButton>("ucProgress_pause")->toolTip(),
                 QString("Click to pause/play the progress"));
        QCOMPARE(f.child<QToolButton>("ucProgress_stop")->toolTip(), QString("Click to stop the progress"));
        QCOMPARE(f.lamp(0), QString("off"));
        QCOMPARE(f.lamp(1), QString("off"));
        QVERIFY(!f.child<QToolButton>("ucProgress_pause")->isEnabled());
        QVERIFY(f.child<QToolButton>("ucProgress_stop")->isEnabled());
    }

    void theStatusBarFollowsTheProgress() {
        StatusBarFixture f;
        f.progress.StartProgress("connected");
        f.progress.setPanelText("14:35:12 - 21/06/07", "time");
        // Eight units with three done puts the bar at 3 of 8, and the ready panel shows 3/8 =
        // 37.5%, rounded to 38%.
        f.progress.StartProgress("write", 8, 3, 1000);
        f.time.advance(3000);
        QCOMPARE(f.text("ucProgress_connect"), QString("Sending Data..."));
        QCOMPARE(f.text("ucProgress_time"), QString("14:35:12 - 21/06/07"));
        QCOMPARE(f.text("ucProgress_ready"), QString("38%"));
        QCOMPARE(f.child<QProgressBar>("ucProgress_bar")->maximum(), 8);
        QCOMPARE(f.child<QProgressBar>("ucProgress_bar")->value(), 3);
        QCOMPARE(f.lamp(0), QString("on"));
        QCOMPARE(f.lamp(1), QString("on"));

        // Each click on pause toggles it: the progress reports 'P' at `mark(3)` and lamp 1 goes
        // "paused", then the second click puts both back.
        QTest::mouseClick(f.child<QToolButton>("ucProgress_pause"), Qt::LeftButton);
        QCOMPARE(f.progress.mark(3), QChar('P'));
        QCOMPARE(f.lamp(1), QString("paused"));
        QTest::mouseClick(f.child<QToolButton>("ucProgress_pause"), Qt::LeftButton);
        QCOMPARE(f.progress.mark(3), QChar(' '));
        QCOMPARE(f.lamp(1), QString("on"));
    }

    // The text after stop follows the link callback, and the "link up" row expects exactly this
    // trailing padding.
    void theStopImageAsksTheLinkState_data() {
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<QString>("connectText");
        QTest::addColumn<QString>("lamp");
        QTest::newRow("link up") << true << "Connected        "
                                 << "on";
        QTest::newRow("link down") << false << "Disconnected"
                                   << "off";
    }
    void theStopImageAsksTheLinkState() {
        QFETCH(bool, linkUp);
        StatusBarFixture f;
        f.linkUp = linkUp;
        f.progress.StartProgress("connecting");
        f.time.advance(1000);
        // Stopping halts timer 0 and clears the ready panel whatever the link state, while lamp 0
        // and the connect text follow `linkUp`.
        QTest::mouseClick(f.child<QToolButton>("ucProgress_stop"), Qt::LeftButton);
        QVERIFY(!f.progress.isTimerRunning(0));
        QTEST(f.text("ucProgress_connect"), "connectText");
        QTEST(f.lamp(0), "lamp");
        QCOMPARE(f.lamp(1), QString("off"));
        QCOMPARE(f.text("ucProgress_ready"), QString());
    }

    // Renders the bar in its main states, one under the other, at single and
    // double density, for a look at the pictures.
    void rendersTheStatusBarStates_data() {
        // The ratio sets both the device pixel ratio of each shot and the file suffix, with "@2x"
        // for double density.
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("file");
        QTest::newRow("single density") << qreal(1) << "ucProgress_states.png";
        QTest::newRow("double density") << qreal(2) << "ucProgress_states@2x.png";
    }
    void rendersTheStatusBarStates() {
        QFETCH(qreal, ratio);
        QFETCH(QString, file);
        StatusBarFixture f;
        QList<QImage> shots;
        // Pending events are processed first so the widgets show the latest state. The image is
        // `ratio` times the widget size with that pixel ratio set, so the view paints at the
        // chosen density.
        const auto shoot = [&] {
            QCoreApplication::processEvents();
            QImage shot(f.view->size() * ratio, QImage::Format_ARGB32);
            shot.setDevicePixelRatio(ratio);
            shot.fill(Qt::transparent);
            f.view->render(&shot);
            shots << shot;
        };
        shoot();
        f.progress.StartProgress("connecting");
        f.time.advance(4200);
        shoot();
        f.progress.StartProgress("connected");
        f.progress.setPanelText("14:35:12 - 21/06/07", "time");
        shoot();
        f.progress.StartProgress("write", 8, 3, 1000);
        f.time.advance(5500);
        f.progress.setPanelText("send data : Port 2 Sim 3");
        f.progress.pressPausePlay();
        shoot();
        f.progress.StartProgress("disconnect");
        shoot();

        const QSize shotSize = shots.first().size();
        QImage sheet(shotSize.width(), shotSize.height() * int(shots.size()), QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (int i = 0; i < shots.size(); ++i) {
            QImage shot = shots.at(i);
            // Resetting the ratio to 1 makes `drawImage` place each shot at its full pixel size,
            // one shot height below the last.
            shot.setDevicePixelRatio(1);
            painter.drawImage(0, i * shotSize.height(), shot);
        }
        painter.end();
        const QString path = QDir::temp().filePath(file);
        QVERIFY(sheet.save(path));
        qInfo("status bar states written to %s", qPrintable(path));
        // Only light checks follow: the bar is at least 20 logical pixels tall, and starting
        // "connecting" changed the picture.
        QVERIFY(shotSize.height() >= 20 * ratio);
        QVERIFY(shots.at(1) != shots.at(0));
    }

    void theProgressBarViewFollowsItsClock() {
        SimulatedTimeSource time;
        QueueProgressClock clock(time, QueueProgressClock::Variant::LoadingBar);
        QWidget host;
        ProgressBarView view(clock, &host);
        host.show();
        clock.setText("Loading Allocation Mode   50%");
        // With two entries and a 1000 ms budget the step is 50 percent, so each tick lasts 1000 /
        // 50 = 20 ms. Advancing 20 × 20 ms therefore gives 20 ticks and a value of 20.
        clock.StartProgress(3, 1000, 2);
        time.advance(20 * 20);
        QCOMPARE(view.value(), 20);
        QCOMPARE(view.text(), QString("Loading Allocation Mode   50%"));
        // The view shows the clock's text as it stands, with "%v" and "%m" left unexpanded.
        clock.setText("Loading %v of %m");
        QCOMPARE(view.text(), QString("Loading %v of %m"));
        QVERIFY(view.isVisible());
        clock.setVisible(false);
        QVERIFY(!view.isVisible());
        clock.setVisible(true);
        QVERIFY(view.isVisible());
        // A value set directly on the clock shows at once, without waiting for a tick.
        clock.SetProgress(70);
        QCOMPARE(view.value(), 70);
    }
};

HALYARD_TEST_MAIN(TestProgressViews)
#include "tst_progress_views.moc"
