#pragma once

#include <QFrame>

// Builds the six page frames of the main window (framMenu_0 .. framMenu_5)
// with their frames, captions and buttons. The editors of each page fill
// their frames; here they only get their place and names.
namespace mainpages {

QFrame* buildPage(int index, QWidget* parent);

} // namespace mainpages
