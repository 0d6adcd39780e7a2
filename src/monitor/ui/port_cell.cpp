/*
 * Shows one gateway port as a framed cell: SIM number, alarm badge, roaming text, call picture and
 * menu button on top, then the message, number, count, network id, antenna, signal, BCCH, Net and
 * SIM lamps, and the enable box with the B-channel text. Every object name ends in the port
 * number, so each control of each cell can be found by name. show() copies a PortStatus and a
 * background shade into the controls, while the enable box, its enabled state and the alarm badge
 * also have their own setters. Menu and enable clicks leave the cell as the menuRequested and
 * enableClicked signals.
 */
#include "port_cell.h"

#include "monitor/ui/status_pictures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

// The port menu picture: a small drop-down glyph.
QIcon menuIcon() {
    // A 16 by 16 transparent picture: three short lines with a small downward triangle at the
    // right.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 1.4));
    for (int y : {3, 7, 11})
        p.drawLine(2, y, 10, y);
    p.setBrush(QColor(50, 50, 50));
    const QPointF arrow[] = {{11, 6}, {15, 6}, {13, 9}};
    p.drawPolygon(arrow, 3);
    return QIcon(pixmap);
}

} // namespace

PortCell::PortCell(int port, QWidget* parent) : QFrame(parent), m_port(port) {
    const QString n = QString::number(port);
    // For port 3 the frame is "shpSim_3"; every control below gets the same suffix.
    setObjectName(QStringLiteral("shpSim_") + n);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setMinimumWidth(260);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    m_simLabel = label(QStringLiteral("LblSIM_num_") + n);
    QFont bold = m_simLabel->font();
    bold.setBold(true);
    m_simLabel->setFont(bold);
    m_roaming = label(QStringLiteral("lblRM_HM_") + n);
    m_roaming->setFont(bold);
    m_call = new CallPicture(this);
    m_call->setObjectName(QStringLiteral("imgStatus_") + n);
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("cmdResetLimit_") + n);
    m_menu->setToolTip(QStringLiteral("Port Menu"));
    m_menu->setIcon(menuIcon());
    m_menu->setAutoRaise(true);
    connect(m_menu, &QToolButton::clicked, this, &PortCell::menuRequested);
    // The badge stays hidden until setAlarmed(true) shows it.
    m_alarm = label(QStringLiteral("lblAlarm_") + n, QStringLiteral(" ALARM "));
    m_alarm->setStyleSheet(QStringLiteral(
        "QLabel { background-color: #c8102e; color: white; font-weight: bold; border-radius: 3px; }"));
    m_alarm->hide();
    auto* top = new QHBoxLayout;
    top->addWidget(m_simLabel);
    top->addWidget(m_alarm);
    top->addStretch(1);
    top->addWidget(m_roaming);
    top->addWidget(m_call);
    top->addWidget(m_menu);
    // The top row spans all four grid columns.
    grid->addLayout(top, 0, 0, 1, 4);

    m_message = label(QStringLiteral("lblMsg_") + n);
    QFont big = m_message->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    m_message->setFont(big);
    m_message->setMinimumHeight(22);
    grid->addWidget(m_message, 1, 0, 1, 4);
    m_number = label(QStringLiteral("lblMsgNumber_") + n);
    grid->addWidget(m_number, 2, 0, 1, 2);
    m_limit = label(QStringLiteral("lblLimit_") + n, QStringLiteral("Count:"));
    grid->addWidget(m_limit, 2, 2, 1, 2);

    grid->addWidget(label(QStringLiteral("lblNetIdCaption_") + n, QStringLiteral("Net ID:")), 3, 0);
    m_networkId = label(QStringLiteral("lblNetworkID_") + n);
    m_networkId->setMinimumWidth(70);
    grid->addWidget(m_networkId, 3, 1);
    m_antenna = new AntennaPicture(this);
    m_antenna->setObjectName(QStringLiteral("imgAntenna_") + n);
    // The antenna spans rows 3 and 4 in column 2, beside both the network id and the BCCH text.
    grid->addWidget(m_antenna, 3, 2, 2, 1);
    m_signal = label(QStringLiteral("lblStrengthDB_") + n);
    grid->addWidget(m_signal, 3, 3);
    m_bcch = label(QStringLiteral("lblNetBCCH_") + n, QStringLiteral("BCCH:"));
    grid->addWidget(m_bcch, 4, 0, 1, 2);

    auto* lamps = new QHBoxLayout;
    lamps->addWidget(label(QStringLiteral("lblNetCaption_") + n, QStringLiteral("Net :")));
    m_net = new LampPicture(this);
    m_net->setObjectName(QStringLiteral("imgStatusNet_") + n);
    lamps->addWidget(m_net);
    lamps->addSpacing(10);
    m_simCaption = label(QStringLiteral("lblSimCaption_") + n, QStringLiteral("Sim :"));
    lamps->addWidget(m_simCaption);
    m_sim = new LampPicture(this);
    m_sim->setObjectName(QStringLiteral("imgStatusSim_") + n);
    lamps->addWidget(m_sim);
    lamps->addStretch(1);
    grid->addLayout(lamps, 5, 0, 1, 4);

    auto* bottom = new QHBoxLayout;
    m_enable = new QCheckBox(this);
    m_enable->setObjectName(QStringLiteral("chkSTPEnable_") + n);
    m_enable->setToolTip(QStringLiteral("Enable\\Disable This Port"));
    // clicked is emitted only for a user click, never for setChecked, so enableClicked reports the
    // operator's choice alone.
    connect(m_enable, &QCheckBox::clicked, this, &PortCell::enableClicked);
    bottom->addWidget(m_enable);
    m_bch = label(QStringLiteral("lblBCH_") + n, QStringLiteral("B-Ch #"));
    bottom->addWidget(m_bch, 1);
    grid->addLayout(bottom, 6, 0, 1, 4);
    // Spare height goes below the rows, which stay together at the top.
    grid->setRowStretch(7, 1);
}

// Each label is created as a child of this cell.
QLabel* PortCell::label(const QString& name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    // Gateway texts are shown as they are, never as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

void PortCell::show(const PortStatus& s, const QString& networkIdText, const QColor& shade) {
    // The palette is replaced only when the shade really changes.
    if (shade != m_shade) {
        m_shade = shade;
        QPalette pal = palette();
        pal.setColor(QPalette::Window, shade);
        setPalette(pal);
    }
    m_net->setState(s.netLed);
    m_net->setToolTip(s.netTip);
    m_sim->setState(s.simLed);
    m_sim->setToolTip(s.simTip);
    m_simLabel->setText(s.simLabel);
    m_message->setText(s.message);
    m_number->setText(s.number);
    m_limit->setText(s.countText);
    setNetworkIdText(networkIdText);
    // The font is rebuilt only when the bold flag differs, as for the BCCH text below.
    QFont f = m_networkId->font();
    if (f.bold() != s.networkIdBold) {
        f.setBold(s.networkIdBold);
        m_networkId->setFont(f);
    }
    m_signal->setText(s.signalText);
    m_antenna->setAntenna(s.antenna);
    m_call->setConnected(s.connectedIcon);
    m_roaming->setText(s.roaming);
    m_bcch->setText(s.bcchText);
    QFont bf = m_bcch->font();
    // The BCCH text is bold for a CDMA module.
    if (bf.bold() != s.isCdma) {
        bf.setBold(s.isCdma);
        m_bcch->setFont(bf);
    }
    // A CDMA module has no SIM: its SIM elements are hidden.
    m_simLabel->setVisible(!s.isCdma);
    m_sim->setVisible(!s.isCdma);
    m_simCaption->setVisible(!s.isCdma);
    m_limit->setVisible(!s.isCdma);
    m_bch->setText(s.bchText);
    // A red B-channel text when bchRed is set; an empty style sheet returns it to the default
    // colour.
    m_bch->setStyleSheet(s.bchRed ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    // The box follows the gateway's records; an operator's click stays until the next one.
    if (s.enabled != m_lastEnabled) {
        // If the gateway reports enabled twice while the operator has unchecked the box, the
        // second report leaves it unchecked; only a change to disabled moves the box.
        m_lastEnabled = s.enabled;
        setEnableBox(s.enabled);
    }
}

void PortCell::setNetworkIdText(const QString& text) {
    m_networkId->setText(text);
}

void PortCell::setEnableBox(bool checked) {
    // The blocker keeps this change from emitting the box's own toggle signals.
    const QSignalBlocker block(m_enable);
    m_enable->setChecked(checked);
}

bool PortCell::enableBox() const {
    return m_enable->isChecked();
}

void PortCell::setSendingAllowed(bool allowed) {
    // Allows or prevents clicks on the enable box without changing whether it is checked.
    m_enable->setEnabled(allowed);
}

void PortCell::setAlarmed(bool alarmed, const QString& tip) {
    m_alarm->setVisible(alarmed);
    m_alarm->setToolTip(tip);
}

bool PortCell::isAlarmed() const {
    // isHidden reflects setAlarmed even while the cell itself is not shown, where isVisible would
    // report false.
    return !m_alarm->isHidden();
}
