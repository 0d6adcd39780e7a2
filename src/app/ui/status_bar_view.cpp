/*
 * Builds the status bar and keeps it in step with a StatusProgress: connection, time and ready
 * text panels, a progress bar, two lamps, and pause and stop buttons. The constructor wires the
 * buttons to StatusProgress's press methods and its three change signals to showPanelText, showBar
 * and showState, then calls each once so the bar opens with the current values. Every picture is a
 * function drawing on a 16 × 16 grid that onGrid scales into its target rectangle, so the same
 * code paints panel icons, lamps and the button icons made by iconOf. showState re-derives all
 * pictures, lamp states and the pause button from StatusProgress on each call.
 */
#include "status_bar_view.h"

#include "progress/status_progress.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QRadialGradient>
#include <QToolButton>
#include <algorithm>

namespace {

// The pictures of the status bar, drawn on a 16 × 16 grid scaled into r.
using Picture = std::function<void(QPainter&, const QRectF&)>;

const QColor kConnectedGreen(0x2b, 0x8a, 0x3e);
const QColor kIdleGrey(0x86, 0x8e, 0x96);
const QColor kTrackGrey(0xde, 0xe2, 0xe6);
const QColor kSpinnerBlue(0x1c, 0x7e, 0xd6);
const QColor kLampOn(0x37, 0xb2, 0x4d);
const QColor kLampPaused(0xf5, 0x9f, 0x00);
const QColor kLampOff(0xad, 0xb5, 0xbd);
const QColor kGlyphDark(0x49, 0x50, 0x57);
const QColor kStopRed(0xc9, 0x2a, 0x2a);

// The translate and scale stay on the painter, so each paint function saves it before calling this
// and restores it at the end.
void onGrid(QPainter& p, const QRectF& r) {
    p.translate(r.topLeft());
    p.scale(r.width() / 16.0, r.height() / 16.0);
    p.setRenderHint(QPainter::Antialiasing);
}

// A plug and its socket: joined and green while connected, apart and grey while idle.
void paintLink(QPainter& p, const QRectF& r, bool connected) {
    p.save();
    onGrid(p, r);
    const QColor colour = connected ? kConnectedGreen : kIdleGrey;
    // Idle pulls the two halves apart by 1.3 grid units each: the left body moves from x 2.4 to
    // 1.1 and the right one from 8.8 to 10.1.
    const qreal gap = connected ? 0.0 : 1.3;
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.9, 8), QPointF(2.6 - gap, 8));
    p.drawLine(QPointF(13.4 + gap, 8), QPointF(15.1, 8));
    p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7 - gap, 6.2), QPointF(9.4 - gap, 6.2));
    p.drawLine(QPointF(7 - gap, 9.8), QPointF(9.4 - gap, 9.8));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2.4 - gap, 4.2, 4.8, 7.6), 1.4, 1.4);
    p.drawRoundedRect(QRectF(8.8 + gap, 3.4, 4.8, 9.2), 1.4, 1.4);
    p.restore();
}

// One of the four pictures of the ready panel's animation: a quarter arc running round a ring.
void paintSpinner(QPainter& p, const QRectF& r, int frame) {
    p.save();
    onGrid(p, r);
    const QRectF ring(2.5, 2.5, 11, 11);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kTrackGrey, 2.2));
    p.drawEllipse(ring);
    p.setPen(QPen(kSpinnerBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock; the arc starts
    // at 90 − frame × 90 degrees and runs 90 degrees clockwise, so frame 0 covers twelve to three
    // o'clock and frame 1 three to six.
    p.drawArc(ring, (90 - frame * 90) * 16, -90 * 16);
    p.restore();
}

enum class LampState { Off, On, Paused };

void paintLamp(QPainter& p, const QRectF& r, LampState state) {
    p.save();
    onGrid(p, r);
    const QColor base = state == LampState::On       ? kLampOn
                        : state == LampState::Paused ? kLampPaused
                                                     : kLampOff;
    QRadialGradient glow(QPointF(6.5, 6), 7);
    // The off state is lightened less at the highlight, so an unlit lamp looks flatter than a lit
    // or paused one.
    glow.setColorAt(0, base.lighter(state == LampState::Off ? 125 : 160));
    glow.setColorAt(1, base);
    p.setBrush(glow);
    p.setPen(QPen(base.darker(150), 0.9));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.restore();
}

void paintPause(QPainter& p, const QRectF& r) {
    p.save();
    onGrid(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyphDark);
    p.drawRoundedRect(QRectF(4, 3, 3, 10), 0.8, 0.8);
    p.drawRoundedRect(QRectF(9, 3, 3, 10), 0.8, 0.8);
    p.restore();
}

void paintPlay(QPainter& p, const QRectF& r) {
    p.save();
    onGrid(p, r);
    QPainterPath triangle;
    triangle.moveTo(4.5, 2.8);
    triangle.lineTo(13, 8);
    triangle.lineTo(4.5, 13.2);
    triangle.closeSubpath();
    p.setPen(QPen(kConnectedGreen, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kConnectedGreen);
    p.drawPath(triangle);
    p.restore();
}

void paintStop(QPainter& p, const QRectF& r) {
    p.save();
    onGrid(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(kStopRed);
    p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
    p.restore();
}

// A tool-button icon of a picture, at single and double density.
QIcon iconOf(const Picture& picture) {
    QIcon icon;
    // With the device pixel ratio set, the painter still works in 16 × 16 logical units, so the
    // 2.0 pixmap is 32 × 32 pixels holding the same drawing at finer detail.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(int(16 * ratio), int(16 * ratio));
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined, so it is cleared to transparent before drawing.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        picture(p, QRectF(0, 0, 16, 16));
        // Painting ends before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A status bar panel: a text with an optional picture before it.
class StatusPanel final : public QLabel {
public:
    static constexpr int kIconSize = 16;
    static constexpr int kPadding = 6;

    StatusPanel(const QString& name, QWidget* parent) : QLabel(parent) {
        setObjectName(name);
        setFrameShape(QFrame::NoFrame);
        setPicture({});
    }

    void setPicture(Picture picture) {
        const bool hadPicture = bool(m_picture);
        m_picture = std::move(picture);
        // Margins change only when a picture appears or disappears: with one, the text starts
        // after 6 padding, the 16-pixel icon and a 5-pixel gap, 27 pixels in all; without one,
        // after 6.
        if (hadPicture != bool(m_picture))
            setContentsMargins(m_picture ? kPadding + kIconSize + 5 : kPadding, 0, kPadding, 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The text is drawn first and the picture over it, in the left margin that setPicture
        // keeps free.
        QLabel::paintEvent(event);
        if (!m_picture)
            return;
        QPainter p(this);
        // The icon sits at the left padding, centred vertically: in a panel 22 pixels high its top
        // is at 3.
        m_picture(p, QRectF(kPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize));
    }

private:
    Picture m_picture;
};

class Lamp final : public QWidget {
public:
    Lamp(const QString& name, QWidget* parent) : QWidget(parent) {
        setObjectName(name);
        // At 16 pixels the grid maps one unit to one pixel when paintLamp draws into rect().
        setFixedSize(16, 16);
        setState(LampState::Off);
    }

    void setState(LampState state) {
        m_state = state;
        // The state is also stored as a dynamic property, which style sheets can match on.
        setProperty("state", state == LampState::On       ? QStringLiteral("on")
                             : state == LampState::Paused ? QStringLiteral("paused")
                                                          : QStringLiteral("off"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintLamp(p, QRectF(rect()), m_state);
    }

private:
    LampState m_state = LampState::Off;
};

// A thin line between the groups of the status bar.
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(16);
    return line;
}

QToolButton* imageButton(const QString& name, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    // NoFocus keeps a click on the button from taking keyboard focus from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

StatusBarView::StatusBarView(StatusProgress& progress, std::function<bool()> isLinkConnected, QWidget* parent)
    : QStatusBar(parent), m_progress(progress), m_isLinkConnected(std::move(isLinkConnected)) {
    setObjectName(QStringLiteral("ucProgress"));

    m_connect = new StatusPanel(QStringLiteral("ucProgress_connect"), this);
    m_connect->setMinimumWidth(230);
    m_time = new StatusPanel(QStringLiteral("ucProgress_time"), this);
    m_time->setAlignment(Qt::AlignCenter);
    // Minimum widths are measured in each panel's own font from sample text; the ready panel adds
    // 44 pixels, which covers the 27 + 6 pixels of margins it has while the spinner shows.
    m_time->setMinimumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 - 00/00/0000")) +
                            16);
    m_ready = new StatusPanel(QStringLiteral("ucProgress_ready"), this);
    m_ready->setMinimumWidth(m_ready->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 44);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ucProgress_bar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(14);
    m_bar->setMinimumWidth(120);

    // Stretch factors 3 and 2 share spare width between the connection panel and the bar; the
    // other widgets keep their size hints.
    addPermanentWidget(m_connect, 3);
    addPermanentWidget(separator(this));
    addPermanentWidget(m_time);
    addPermanentWidget(separator(this));
    addPermanentWidget(m_ready);
    addPermanentWidget(m_bar, 2);
    addPermanentWidget(separator(this));
    for (int i = 0; i < 2; ++i) {
        m_lamps[i] = new Lamp(QStringLiteral("ucProgress_lamp_%1").arg(i), this);
        addPermanentWidget(m_lamps[i]);
    }
    addPermanentWidget(separator(this));
    m_pause = imageButton(QStringLiteral("ucProgress_pause"),
                          QStringLiteral("Click to pause/play the progress"), this);
    m_stop =
        imageButton(QStringLiteral("ucProgress_stop"), QStringLiteral("Click to stop the progress"), this);
    m_stop->setIcon(iconOf([](QPainter& p, const QRectF& r) { paintStop(p, r); }));
    m_pauseIcon = iconOf([](QPainter& p, const QRectF& r) { paintPause(p, r); });
    m_playIcon = iconOf([](QPainter& p, const QRectF& r) { paintPlay(p, r); });
    addPermanentWidget(m_pause);
    addPermanentWidget(m_stop);

    // The buttons change nothing in this view themselves; it redraws only through the signals
    // connected below.
    connect(m_pause, &QToolButton::clicked, this, [this] { m_progress.pressPausePlay(); });
    connect(m_stop, &QToolButton::clicked, this,
            [this] { m_progress.pressStop(m_isLinkConnected ? m_isLinkConnected() : false); });
    connect(&m_progress, &StatusProgress::panelTextChanged, this, &StatusBarView::showPanelText);
    connect(&m_progress, &StatusProgress::barChanged, this, &StatusBarView::showBar);
    connect(&m_progress, &StatusProgress::stateChanged, this, &StatusBarView::showState);

    // The signals report only later changes, so the current values are pulled once here.
    for (const char* key : {"connect", "time", "ready"}) {
        const QString panel = QLatin1String(key);
        showPanelText(panel, m_progress.panelText(panel));
    }
    showBar(m_progress.ProgresIndex(), m_progress.maximum());
    showState();
}

void StatusBarView::paintEvent(QPaintEvent* event) {
    QStatusBar::paintEvent(event);
    // A hairline sets the bar off from the pages above it.
    QPainter p(this);
    // The line is drawn after the base painting so it stays on top, in the style's Mid colour.
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
}

void StatusBarView::showPanelText(const QString& sPanel, const QString& sText) {
    // A panel name other than these three is ignored.
    if (sPanel == QLatin1String("connect"))
        m_connect->setText(sText);
    else if (sPanel == QLatin1String("time"))
        m_time->setText(sText);
    else if (sPanel == QLatin1String("ready"))
        m_ready->setText(sText);
}

void StatusBarView::showBar(int value, int maximum) {
    // An empty range would turn the bar into a busy indicator.
    const int top = std::max(1, maximum);
    m_bar->setRange(0, top);
    m_bar->setValue(std::clamp(value, 0, top));
}

void StatusBarView::showState() {
    // Each call builds fresh lambdas capturing the current values, and setPicture always schedules
    // a repaint, so the panels redraw even when nothing changed.
    const bool connected = m_progress.connectedPicture();
    static_cast<StatusPanel*>(m_connect)->setPicture(
        [connected](QPainter& p, const QRectF& r) { paintLink(p, r, connected); });
    if (m_progress.readyIconShown()) {
        const int frame = m_progress.animationFrame();
        static_cast<StatusPanel*>(m_ready)->setPicture(
            [frame](QPainter& p, const QRectF& r) { paintSpinner(p, r, frame); });
    } else {
        static_cast<StatusPanel*>(m_ready)->setPicture({});
    }

    // The index of the current progress code's timer; its mark 'P' is treated below as paused.
    const int timer = m_progress.g_PROG_MOD;
    bool anyRunning = false;
    for (int i = 0; i < StatusProgress::kTimerCount; ++i)
        anyRunning = anyRunning || m_progress.isTimerRunning(i);
    // Paused ranks above running for the second lamp: a marked or held current timer shows paused
    // even while other timers run.
    const bool paused = m_progress.mark(timer) == QLatin1Char('P') || m_progress.isTimerHeld(timer);
    // The first lamp repeats the link state already pictured in the connection panel.
    static_cast<Lamp*>(m_lamps[0])->setState(connected ? LampState::On : LampState::Off);
    static_cast<Lamp*>(m_lamps[1])
        ->setState(paused       ? LampState::Paused
                   : anyRunning ? LampState::On
                                : LampState::Off);

    // A 'P' mark shows the play icon, any other mark the pause icon.
    m_pause->setIcon(m_progress.mark(timer) == QLatin1Char('P') ? m_playIcon : m_pauseIcon);
    // The image acts on the timer of the current progress code only.
    m_pause->setEnabled(m_progress.isTimerRunning(timer) || m_progress.mark(timer) == QLatin1Char('P'));
}
