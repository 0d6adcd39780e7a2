#include "window_fit.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace windowfit {
namespace {

// Bounds the window's size to the free area; with `inside`, also moves it back into the area when an
// edge sticks out (on showing and on a screen change, never while the operator has placed it).
void fit(QWidget* window, bool inside) {
    const QScreen* screen = window->screen();
    if (!screen || window->isMaximized() || window->isFullScreen())
        return;
    const QRect free = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize room = free.size() - frame;
    const QSize bounded = window->size().boundedTo(room);
    if (bounded != window->size())
        window->resize(bounded);
    if (!inside || !window->isVisible())
        return;
    // The top left corner first.
    const QRect outer = window->frameGeometry();
    QPoint at = outer.topLeft();
    at.setX(std::max(free.left(), std::min(at.x(), free.right() + 1 - outer.width())));
    at.setY(std::max(free.top(), std::min(at.y(), free.bottom() + 1 - outer.height())));
    if (at != outer.topLeft())
        window->move(at);
}

class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            watchScreen();
            fit(m_window, true);
            break;
        case QEvent::LayoutRequest:
            fit(m_window, false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchScreen() {
        QWindow* handle = m_window->windowHandle();
        if (!handle || handle == m_handle)
            return;
        m_handle = handle;
        // Once the move that changed the screen has settled.
        connect(
            handle, &QWindow::screenChanged, this, [this] { fit(m_window, true); }, Qt::QueuedConnection);
    }

    QWidget* m_window;
    QPointer<QWindow> m_handle;
};

// Scrolls up and down only: the body is never narrower than it can be.
class VerticalScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override {
        const QWidget* body = widget();
        const int width = body ? body->minimumSizeHint().width() : 0;
        return {width + verticalScrollBar()->sizeHint().width(), QScrollArea::minimumSizeHint().height()};
    }
};

} // namespace

void keepOnScreen(QWidget* window) {
    new ScreenKeeper(window);
}

QScrollArea* verticalScroller(QWidget* body, QWidget* parent) {
    auto* area = new VerticalScroller(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(body);
    return area;
}

} // namespace windowfit
