/*
 * Builds the main window's fixed row of text-only buttons and turns each press into BtnClick
 * carrying that button's key. The constructor adds every button through addButton, which names it
 * "ucToolBar_<key>". button() finds a button again by that name, so setButtonCaption and
 * setButtonEnable reach a button only through the key it was added with. For a key that matches no
 * button they do nothing.
 */
#include "tool_bar.h"

#include <QToolButton>

ToolBar::ToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("ucToolBar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    addButton(QStringLiteral("Connect"), QStringLiteral("connect"), QStringLiteral("connect to gateway"),
              QKeySequence(Qt::CTRL | Qt::Key_K));
    addButton(QStringLiteral("Main"), QStringLiteral("main"), QStringLiteral("main Halyard setting"),
              QKeySequence(Qt::Key_F2));
    addButton(QStringLiteral("System"), QStringLiteral("isdn"), QStringLiteral("setting ISDN"),
              QKeySequence(Qt::Key_F3));
    addButton(QStringLiteral("Call Report"), QStringLiteral("call"),
              QStringLiteral("incaming & outgoing calls report"), QKeySequence(Qt::Key_F4));
    addButton(QStringLiteral("B-Ch / Port"), QStringLiteral("tsl"),
              QStringLiteral("change the b-channel setting"), QKeySequence(Qt::Key_F5));
    addButton(QStringLiteral("DELA"), QStringLiteral("dela"), QString(), QKeySequence(Qt::Key_F6));
    addButton(QStringLiteral("Debug"), QStringLiteral("dbg"), QStringLiteral("Debug /Log"),
              QKeySequence(Qt::Key_F7));
    addButton(QStringLiteral("Monitor"), QStringLiteral("sim"), QStringLiteral("Show the gatway status"),
              QKeySequence(Qt::Key_F8));
    addButton(QStringLiteral("Exit"), QStringLiteral("exit"), QStringLiteral("Exit the program"),
              QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void ToolBar::addButton(const QString& sCaption, const QString& sKey, const QString& sToolTip,
                        const QKeySequence& shortcut) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("ucToolBar_") + sKey);
    button->setText(sCaption);
    // The tip names the key that presses the button (a button without a tip of its own names itself).
    QString tip = sToolTip;
    // A non-empty shortcut is appended to the tip: Main with F2 shows "main Halyard setting (F2)",
    // and DELA, which has no tip of its own, shows "DELA (F6)".
    if (!shortcut.isEmpty())
        tip = (tip.isEmpty() ? sCaption : tip) + QStringLiteral(" (") +
              shortcut.toString(QKeySequence::PortableText) + QLatin1Char(')');
    button->setToolTip(tip);
    button->setProperty("key", sKey);
    button->setMinimumWidth(84);
    if (!shortcut.isEmpty())
        button->setShortcut(shortcut);
    // The key is captured by value, so each button's lambda emits its own key; with this as the
    // context the connection ends when the bar is destroyed.
    connect(button, &QToolButton::clicked, this, [this, sKey] { emit BtnClick(sKey); });
    addWidget(button);
}

QToolButton* ToolBar::button(const QString& sKey) const {
    // The key is lowered before the lookup; every key added here is lower case, so "Main" finds
    // the main button.
    return findChild<QToolButton*>(QStringLiteral("ucToolBar_") + sKey.toLower());
}

void ToolBar::setButtonCaption(const QString& sKey, const QString& sCaption) {
    if (auto* b = button(sKey))
        b->setText(sCaption);
}

void ToolBar::setButtonEnable(const QString& sKey, bool fEnable) {
    if (auto* b = button(sKey))
        b->setEnabled(fEnable);
}
