#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The collector's log promises one line per event, and --status one line per gateway, whatever the
// texts they carry hold: a database driver's error spans several lines, and Qt's own warnings (a
// driver's above all) would otherwise reach the output as they are.
namespace logline {

// The text on one line: line breaks and runs of white space become one space, none at either end.
QString oneLine(const QString& text);

// While it lives, every message of Qt is written as one line, "Qt warning: ..." (write is called on
// whichever thread the message comes from, one call at a time); then the handler before it is back.
// One at a time.
class QtMessageRoute {
public:
    explicit QtMessageRoute(std::function<void(const QString& line)> write);
    ~QtMessageRoute();
    QtMessageRoute(const QtMessageRoute&) = delete;
    QtMessageRoute& operator=(const QtMessageRoute&) = delete;

private:
    QtMessageHandler m_previous;
};

} // namespace logline
