#pragma once

#include <QString>

// Which page each toolbar key opens, and the remembered page key that the
// connection sequence re-opens once it has read the gateway's identity.
class PageNavigator {
public:
    static constexpr int kPageCount = 6;

    // Page index for a toolbar key (compared in lower case); -1 for keys that open no page.
    static int pageForKey(const QString& sKey);

    // Records a toolbar press; only "main", "call", "tsl", "dela" and "dbg" are remembered.
    void pressed(const QString& sKey);
    QString getKetPressed() const { return m_remembered; }

private:
    QString m_remembered = QStringLiteral("main");
};

// Port helpers shared by the tree, the queues and the editors. Node keys are
// three letters followed by slave and module digits ("MOD12" is port 2).
int getNumPort(int x, int y, const QString& sKey = {});
QString getTextPort(const QString& sKey);
// Pads text to length with fill on the right (right = true) or the left.
QString PadText(const QString& text, int length, QChar fill, bool right);
