/*
 * LineMaker draws every choice from one QRandomGenerator seeded once, so the lines depend on the
 * seed and on the order of calls. make() picks a kind of line, and each private builder takes
 * further draws from the same generator. Any call to bounded() or makeUnicode() in between shifts
 * every later line, so a test that interleaves them still repeats itself only if it keeps the same
 * order.
 */
#pragma once

// Random and hostile gateway lines from a fixed seed: plausible answers, printable junk, NULs, separators,
// bytes above 127, every byte value, terminators inside lines, hostile addresses, too many fields and,
// every 200th line, a 100 kB line. Shared by the dispatcher's and the whole console's fuzz tests.

#include <QByteArray>
#include <QByteArrayList>
#include <QRandomGenerator>
#include <QString>
#include <utility>

namespace testsupport {

// The huge line is chosen by index, not by chance: make(199), make(399) and so on give one, while
// make(200) does not.
inline constexpr int kHugeEvery = 200; // one line in 200 is 100 kB long
inline constexpr qsizetype kHugeLength = 100 * 1024;

inline const QByteArrayList kFuzzCodes{"A_MOD", "A_SIM", "I_ALR", "A_STS", "A_MON", "A_CLK",
                                       "A_ISD", "A_CDR", "OK",    "ERROR", "B_OK",  "P_ER",
                                       "A_PPR", "C_SEL", "A_XYZ", "R_ESN"};

class LineMaker {
public:
    explicit LineMaker(quint32 seed) : m_random(seed) {}

    // Apart from the huge lines, the single draw below picks one of 11 kinds evenly, so each kind
    // appears about once in 11 lines.
    QByteArray make(int index) {
        if (index % kHugeEvery == kHugeEvery - 1)
            return huge();
        switch (m_random.bounded(11)) {
        case 0:
            return plausible();
        case 1:
            return printable(m_random.bounded(300));
        case 2:
            return withNuls();
        case 3:
            return separatorsOnly();
        case 4:
            return nonAscii();
        case 5:
            return allBytes();
        case 6:
            return withTerminator();
        case 7:
            return hostileAddress();
        case 8:
            return manyFields();
        case 9:
            // Very short lines of 0 to 5 printable bytes, the empty line included.
            return printable(m_random.bounded(6));
        default:
            // Case 10: a known code followed by 0 to 399 arbitrary bytes.
            return code() + randomBytes(m_random.bounded(400));
        }
    }

    // Random UTF-16 code units, lone surrogates included: only the debug
    // console's Analyze button can produce such a line.
    QString makeUnicode() {
        // The draw below spans 0 to 0xFFFF, so it includes the surrogate range 0xD800 to 0xDFFF
        // without pairing its units.
        QString line = QString::fromLatin1(code());
        const int length = m_random.bounded(300);
        for (int i = 0; i < length; ++i)
            line += QChar(char16_t(m_random.bounded(0x10000)));
        return line;
    }

    int bounded(int limit) { return m_random.bounded(limit); }

private:
    // Picks evenly among the 16 codes of kFuzzCodes.
    QByteArray code() { return kFuzzCodes[m_random.bounded(int(kFuzzCodes.size()))]; }
    QByteArray digits(int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += char('0' + m_random.bounded(10));
        return out;
    }
    // Bytes 32 to 126, from space to '~'.
    QByteArray printable(int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += char(32 + m_random.bounded(95));
        return out;
    }
    QByteArray randomBytes(int n) {
        QByteArray out(n, '\0');
        for (int i = 0; i < n; ++i)
            out[i] = char(m_random.bounded(256));
        return out;
    }
    // Each field is empty, 1 to 5 digits, OK or ERROR, or up to 7 printable bytes with commas
    // turned into ';', so a field never splits in two. n fields give n-1 commas, and n=0 gives an
    // empty result.
    QByteArray fields(int n) {
        QByteArrayList parts;
        for (int i = 0; i < n; ++i) {
            switch (m_random.bounded(4)) {
            case 0:
                parts << QByteArray();
                break;
            case 1:
                parts << digits(1 + m_random.bounded(5));
                break;
            case 2:
                parts << (m_random.bounded(2) ? QByteArray("OK") : QByteArray("ERROR"));
                break;
            default:
                parts << printable(m_random.bounded(8)).replace(',', ';');
            }
        }
        return parts.join(',');
    }
    QByteArray plausible() {
        // A code, 2 or 3 digits, a comma and 0 to 15 fields, for example "A_MOD07," followed by
        // "OK,,123".
        return code() + digits(2 + m_random.bounded(2)) + ',' + fields(m_random.bounded(16));
    }
    QByteArray withNuls() {
        QByteArray line = plausible();
        const int nuls = 1 + m_random.bounded(5);
        for (int i = 0; i < nuls; ++i)
            line.insert(m_random.bounded(int(line.size()) + 1), '\0');
        return line;
    }
    QByteArray separatorsOnly() {
        // One time in three exactly 60 commas; otherwise 0 to 129. Half of these lines have a code
        // in front.
        const int n = m_random.bounded(3) == 0 ? 60 : m_random.bounded(130);
        return m_random.bounded(2) ? QByteArray(n, ',') : code() + QByteArray(n, ',');
    }
    QByteArray nonAscii() {
        QByteArray line = code();
        const int n = m_random.bounded(200);
        for (int i = 0; i < n; ++i)
            line += char(m_random.bounded(3) == 0 ? ',' : 0x80 + m_random.bounded(128));
        return line;
    }
    QByteArray allBytes() {
        QByteArray line(256, '\0');
        for (int i = 0; i < 256; ++i)
            line[i] = char(i);
        if (m_random.bounded(2)) {
            // Fisher–Yates shuffle of all 256 values, done half the time; otherwise the bytes stay
            // in order 0 to 255.
            for (int i = 255; i > 0; --i)
                std::swap(line[i], line[m_random.bounded(i + 1)]);
        }
        return m_random.bounded(2) ? code() + line : line;
    }
    QByteArray withTerminator() {
        static const QByteArrayList terminators{"OK#", "END#", "ERROR#", "OK", "END", "ERROR", "#"};
        QByteArray line = plausible();
        // The terminator may go anywhere, from before the code to after the last field.
        line.insert(m_random.bounded(int(line.size()) + 1),
                    terminators[m_random.bounded(int(terminators.size()))]);
        return line;
    }
    QByteArray hostileAddress() {
        static const QByteArray alphabet("0123456789aZ -+.<>");
        static const QByteArrayList codes{"A_MOD", "A_SIM", "I_ALR", "A_STS"};
        QByteArray address;
        const int length = m_random.bounded(16);
        for (int i = 0; i < length; ++i)
            address += alphabet[m_random.bounded(int(alphabet.size()))];
        // The address of 0 to 15 characters follows the code directly, in place of the digits, and
        // up to 5 fields follow it.
        return codes[m_random.bounded(int(codes.size()))] + address + ',' + fields(m_random.bounded(6));
    }
    // 45 to 60 fields after a three-digit address.
    QByteArray manyFields() { return code() + digits(3) + ',' + fields(45 + m_random.bounded(16)); }
    QByteArray huge() {
        switch (m_random.bounded(3)) {
        case 0:
            return code() + randomBytes(int(kHugeLength));
        case 1:
            // "11," followed by 102400 commas: a plausible start, then empty fields only.
            return code() + QByteArray("11,") + QByteArray(kHugeLength, ',');
        default:
            return code() + QByteArray(kHugeLength, '7');
        }
    }

    QRandomGenerator m_random;
};

} // namespace testsupport
