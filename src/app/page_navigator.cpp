#include "page_navigator.h"

#include <QStringList>

int PageNavigator::pageForKey(const QString& sKey) {
    static const QStringList keys = {QStringLiteral("main"), QStringLiteral("isdn"), QStringLiteral("call"),
                                     QStringLiteral("tsl"),  QStringLiteral("dbg"),  QStringLiteral("dela")};
    return int(keys.indexOf(sKey.toLower()));
}

void PageNavigator::pressed(const QString& sKey) {
    static const QStringList remembered = {QStringLiteral("main"), QStringLiteral("call"),
                                           QStringLiteral("tsl"), QStringLiteral("dela"),
                                           QStringLiteral("dbg")};
    const QString key = sKey.toLower();
    if (remembered.contains(key))
        m_remembered = key;
}

namespace {
int digitAt(const QString& sKey, int position) {
    // position is 1-based as in the node key layout
    if (sKey.size() < position)
        return 0;
    const QChar c = sKey.at(position - 1);
    return c.isDigit() ? c.digitValue() : 0;
}
} // namespace

int getNumPort(int x, int y, const QString& sKey) {
    if (!sKey.isEmpty()) {
        x = digitAt(sKey, 4);
        y = digitAt(sKey, 5);
    }
    return x * 2 + y - 2;
}

QString getTextPort(const QString& sKey) {
    return QStringLiteral("Port ") + QString::number(getNumPort(0, 0, sKey));
}

QString PadText(const QString& text, int length, QChar fill, bool right) {
    if (text.size() >= length)
        return text;
    const QString padding(length - text.size(), fill);
    return right ? text + padding : padding + text;
}
