#pragma once

#include <QIcon>
#include <QStatusBar>
#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;
class StatusProgress;

// The status bar at the bottom of the main window (ucProgress): the
// connection, time and ready panels, the progress bar, two status lamps and
// the pause/play and stop images. It shows a StatusProgress and turns clicks
// on the images into its pressPausePlay and pressStop.
//
// Lamp 0 is lit while the connection panel shows the connected picture;
// lamp 1 is lit while a progress timer ticks and amber while the current
// progress is paused or held for a question. Each lamp's dynamic property "state" reads "on", "paused" or
// "off".
class StatusBarView : public QStatusBar {
    Q_OBJECT
public:
    StatusBarView(StatusProgress& progress, std::function<bool()> isLinkConnected, QWidget* parent = nullptr);

    StatusProgress& progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPanelText(const QString& sPanel, const QString& sText);
    void showBar(int value, int maximum);
    void showState();

    StatusProgress& m_progress;
    std::function<bool()> m_isLinkConnected;
    QLabel* m_connect = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_ready = nullptr;
    QProgressBar* m_bar = nullptr;
    QWidget* m_lamps[2] = {nullptr, nullptr};
    QToolButton* m_pause = nullptr;
    QToolButton* m_stop = nullptr;
    QIcon m_pauseIcon;
    QIcon m_playIcon;
};
