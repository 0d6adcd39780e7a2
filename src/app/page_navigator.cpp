/*
 * Maps toolbar keys to page indexes by their place in a fixed list, and remembers the last pressed
 * key among five.
 */
#include "page_navigator.h"

#include <QStringList>

int PageNavigator::pageForKey(const QString& sKey) {
    static const QStringList keys = {QStringLiteral("main"), QStringLiteral("isdn"), QStringLiteral("call"),
                                     QStringLiteral("tsl"),  QStringLiteral("dbg"),  QStringLiteral("dela")};
    // "isdn" opens page 1 but is never remembered; unknown keys give indexOf's -1.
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
