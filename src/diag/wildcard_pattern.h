#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

// A compiled wildcard pattern of the debug filter: "*" any run of characters
// (also none), "?" any one character, "#" any one digit 0-9, "[ab]" or "[a-z]"
// one character of a list, "[!ab]" one character not in it; everything else,
// letters included, matches itself exactly (case-sensitive). A "[" without a
// closing "]" is an ordinary character.
//
// Matching runs in time linear in the text: the pattern is cut at its stars
// into fixed-length segments, each segment is found at its leftmost place with
// a bit-parallel scan (one pass over the text, one machine word per 64
// pattern positions), and the next segment is searched from there on.
class WildcardPattern {
public:
    WildcardPattern() = default;
    explicit WildcardPattern(QStringView pattern);

    // True when the whole text matches the whole pattern.
    bool matches(QStringView text) const;
    const QString& source() const { return m_source; }

private:
    struct CharSet {
        bool negated = false;
        std::vector<std::pair<char16_t, char16_t>> ranges;
        bool contains(char16_t c) const;
    };
    struct Atom {
        enum class Kind : std::uint8_t { Literal, Any, Digit, Set } kind = Kind::Literal;
        char16_t ch = 0;
        int set = -1;
    };
    struct Segment {
        int firstAtom = 0;
        int length = 0;
        int words = 0;
        // Bit masks of the positions that accept a character, for characters
        // 0..255: words per character, character-major.
        std::vector<std::uint64_t> latinMasks;
    };

    bool atomAccepts(const Atom& atom, char16_t c) const;
    void buildMasks(Segment& segment) const;
    void maskFor(const Segment& segment, char16_t c, std::uint64_t* out) const;
    bool matchesAt(const Segment& segment, QStringView text, qsizetype at) const;
    // End of the leftmost occurrence of the segment at or after from, or -1.
    qsizetype findAfter(const Segment& segment, QStringView text, qsizetype from) const;

    QString m_source;
    std::vector<Atom> m_atoms;
    std::vector<CharSet> m_sets;
    std::vector<Segment> m_segments;
    bool m_leadingStar = false;
    bool m_trailingStar = false;
};
