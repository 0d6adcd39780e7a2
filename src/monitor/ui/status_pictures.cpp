/*
 * Three small fixed-size pictures used by the monitor cells and lamps. Each keeps one state, asks
 * for a repaint only when a setter changes it, and draws from that state alone in paintEvent, so
 * painting has no other input. The antenna and call pictures draw nothing at all in their empty
 * states.
 */
#include "status_pictures.h"

#include <QPainter>
#include <QPainterPath>

LampPicture::LampPicture(QWidget* parent) : QWidget(parent) {
    // The size is fixed to the hint, 16×16 here, so the layout never stretches the lamp.
    setFixedSize(sizeHint());
}

void LampPicture::setState(LedState state) {
    // Setting the same state again skips the repaint.
    if (state == m_state)
        return;
    m_state = state;
    update();
}

void LampPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor light;
    switch (m_state) {
    case LedState::Red:
        light = QColor(220, 40, 40);
        break;
    case LedState::Green:
        light = QColor(40, 190, 60);
        break;
    // Any state other than Red or Green, NoInfo included, shows yellow.
    default:
        light = QColor(240, 200, 40);
        break;
    }
    // With the 16×16 size the light is a 13×13 circle, and the glow's centre sits a fifth of that,
    // 2.6 px, up and to the left.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient glow(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
    glow.setColorAt(0, light.lighter(170));
    glow.setColorAt(1, light);
    p.setBrush(glow);
    p.setPen(QPen(light.darker(170), 1));
    p.drawEllipse(r);
}

AntennaPicture::AntennaPicture(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

void AntennaPicture::setAntenna(Antenna antenna) {
    if (antenna == m_antenna)
        return;
    m_antenna = antenna;
    update();
}

void AntennaPicture::paintEvent(QPaintEvent*) {
    if (m_antenna == Antenna::None)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    // The mast.
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(6, 4), QPointF(6, 22));
    p.drawLine(QPointF(1, 4), QPointF(6, 10));
    p.drawLine(QPointF(11, 4), QPointF(6, 10));
    if (m_antenna == Antenna::Unregistered) {
        p.setPen(QPen(QColor(200, 30, 30), 2.5));
        p.drawLine(QPointF(15, 6), QPointF(31, 22));
        p.drawLine(QPointF(31, 6), QPointF(15, 22));
        return;
    }
    // Reads the enum values Level0 onwards as consecutive levels: bars below the level are filled,
    // so Level0 leaves all four empty. Bars are 4, 9, 14 and 19 px high, standing on y = 22.
    const int level = int(m_antenna) - int(Antenna::Level0);
    for (int bar = 0; bar < 4; ++bar) {
        const double h = 4 + bar * 5;
        const QRectF r(14 + bar * 5, 22 - h, 4, h);
        p.setPen(QPen(ink, 1));
        p.setBrush(bar < level ? QColor(30, 120, 40) : QColor(255, 255, 255, 120));
        p.drawRect(r);
    }
}

CallPicture::CallPicture(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

void CallPicture::setConnected(bool connected) {
    if (connected == m_connected)
        return;
    m_connected = connected;
    update();
}

void CallPicture::paintEvent(QPaintEvent*) {
    // A call that is not connected leaves the picture empty.
    if (!m_connected)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A handset lying on its back.
    QPainterPath handset;
    handset.moveTo(3, 9);
    handset.cubicTo(3, 3, 21, 3, 21, 9);
    handset.lineTo(21, 12);
    handset.lineTo(16, 12);
    handset.lineTo(15, 9);
    handset.cubicTo(13, 7.5, 11, 7.5, 9, 9);
    handset.lineTo(8, 12);
    handset.lineTo(3, 12);
    handset.closeSubpath();
    p.setPen(QPen(QColor(20, 80, 20), 1));
    p.setBrush(QColor(30, 150, 40));
    p.drawPath(handset);
    p.drawRoundedRect(QRectF(6, 14, 12, 7), 2, 2);
}
