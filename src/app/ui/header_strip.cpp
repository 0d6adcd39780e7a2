/*
 * Lays out the header strip as one row of labels: a caption, then hour, minute and second
 * separated by colon labels, the date, the ESN caption and value, a stretch, and an About link.
 * The five value labels start empty and are public so the owning window writes them; only they are
 * bolded.
 */
#include "header_strip.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
QLabel* label(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
} // namespace

HeaderStrip::HeaderStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("framHeader"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(label(this, QStringLiteral("lblGatewayTime"), QStringLiteral("Gateway Time:")));
    lblHoure = label(this, QStringLiteral("lblHoure"));
    lblMinute = label(this, QStringLiteral("lblMinute"));
    lblSecond = label(this, QStringLiteral("lblSecond"));
    lblDate = label(this, QStringLiteral("lblDate"));
    layout->addWidget(lblHoure);
    layout->addWidget(label(this, QStringLiteral("lblColon_0"), QStringLiteral(":")));
    layout->addWidget(lblMinute);
    layout->addWidget(label(this, QStringLiteral("lblColon_1"), QStringLiteral(":")));
    layout->addWidget(lblSecond);
    layout->addSpacing(12);
    layout->addWidget(lblDate);
    layout->addSpacing(32);
    layout->addWidget(label(this, QStringLiteral("lblGatewayESN"), QStringLiteral("Gateway ESN:")));
    lblESN = label(this, QStringLiteral("lblESN"));
    // Selectable so the operator can copy the ESN.
    lblESN->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblESN);
    layout->addStretch();
    auto* about = label(this, QStringLiteral("lblAbout"), QStringLiteral("<a href=\"about\">About</a>"));
    // The "about" link is not followed as an address; its activation is passed on as
    // aboutRequested.
    connect(about, &QLabel::linkActivated, this, &HeaderStrip::aboutRequested);
    layout->addWidget(about);
    for (QLabel* value : {lblHoure, lblMinute, lblSecond, lblDate, lblESN}) {
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
    }
}
