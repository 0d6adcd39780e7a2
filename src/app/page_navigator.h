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
