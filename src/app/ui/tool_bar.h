#pragma once

#include <QToolBar>

class QToolButton;

// The main window's row of buttons. Each button has a caption, a key and a tool
// tip; a press raises BtnClick with the key. Buttons are named "ucToolBar_<key>".
class ToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr);

    void setButtonCaption(const QString& sKey, const QString& sCaption);
    void setButtonEnable(const QString& sKey, bool fEnable);
    QToolButton* button(const QString& sKey) const;

signals:
    void BtnClick(const QString& sKey);

private:
    void addButton(const QString& sCaption, const QString& sKey, const QString& sToolTip,
                   const QKeySequence& shortcut);
};
