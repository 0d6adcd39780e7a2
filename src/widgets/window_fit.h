#pragma once

class QScrollArea;
class QWidget;

namespace windowfit {

// Keeps a top-level window inside the free area of the screen it is on: when it is shown, when
// its layout asks for more room and when it moves to another screen, a window larger than that
// area is made smaller and moved back inside. Its contents must be able to shrink to that size
// (a scroll area for what does not fit, the main buttons outside it).
void keepOnScreen(QWidget* window);

// A frameless scroll area around body that scrolls only up and down: the body keeps at least
// its own minimum width, which the area asks of its layout in turn.
QScrollArea* verticalScroller(QWidget* body, QWidget* parent);

} // namespace windowfit
