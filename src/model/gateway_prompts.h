#pragma once

#include "seams/prompter.h"

namespace gatewayprompts {

// Shown by every operation that needs the gateway while the link is down.
inline Prompt notConnected() {
    return Prompt::info(QStringLiteral("info"),
                        QStringLiteral("the gateway not connected, you must to connect first."));
}

} // namespace gatewayprompts
