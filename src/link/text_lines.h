#pragma once

#include <QByteArrayView>
#include <vector>

namespace textlines {

// The lines of a file's bytes without their ends: CR, LF, CR LF and LF CR each end a line, as editors on
// every system write them (a pair is one end, not a blank line between two); a last line needs no end.
// The views point into bytes.
inline std::vector<QByteArrayView> split(QByteArrayView bytes) {
    std::vector<QByteArrayView> lines;
    qsizetype begin = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(bytes.sliced(begin, i - begin));
        const char other = c == '\r' ? '\n' : '\r';
        if (i + 1 < n && bytes[i + 1] == other)
            ++i;
        begin = i + 1;
    }
    if (begin < n)
        lines.push_back(bytes.sliced(begin));
    return lines;
}

} // namespace textlines
