/*
 * Compiles a wildcard pattern once and tests strings against it: "?" is any code unit, "#" a digit
 * 0-9, "[...]" a set or "[!...]" its complement, "*" any run, and any other character matches
 * itself exactly. The constructor splits the atoms at stars into segments and precomputes, for
 * each segment, bit masks for code units below 256. matches() pins the first and last segments to
 * the text's ends when no star precedes or follows them. Each middle segment is found with a
 * bit-parallel shift-and search that takes the earliest end each time.
 */
#include "wildcard_pattern.h"

#include <algorithm>

namespace {
// Code units below this value get precomputed masks; the others are computed for each character
// during the search.
constexpr int kLatinRange = 256;
}

bool WildcardPattern::CharSet::contains(char16_t c) const {
    bool inside = false;
    for (const auto& [low, high] : ranges) {
        if (c >= low && c <= high) {
            inside = true;
            break;
        }
    }
    // Negation flips the range test, so with negated set a character outside every range is
    // accepted, and an empty negated set such as "[!]" accepts every character.
    return inside != negated;
}

WildcardPattern::WildcardPattern(QStringView pattern) : m_source(pattern.toString()) {
    // Atoms between stars form one segment; runs of stars count as one.
    bool sawStar = false;
    std::size_t runStart = 0;
    // Turns the atoms added since the last star into a segment; an empty run, from adjacent stars
    // or a star at the start, adds nothing, so "a**b" gives the two segments "a" and "b".
    auto closeRun = [&] {
        if (m_atoms.size() > runStart) {
            Segment segment;
            segment.firstAtom = int(runStart);
            segment.length = int(m_atoms.size() - runStart);
            m_segments.push_back(std::move(segment));
        }
        runStart = m_atoms.size();
    };
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = pattern[i].unicode();
        if (c == u'*') {
            if (m_atoms.empty())
                m_leadingStar = true;
            closeRun();
            sawStar = true;
            continue;
        }
        Atom atom;
        if (c == u'?') {
            atom.kind = Atom::Kind::Any;
        } else if (c == u'#') {
            atom.kind = Atom::Kind::Digit;
        } else if (c == u'[') {
            qsizetype j = i + 1;
            CharSet set;
            if (j < n && pattern[j] == u'!') {
                set.negated = true;
                ++j;
            }
            const qsizetype listStart = j;
            const qsizetype close = pattern.indexOf(u']', listStart);
            if (close < 0) {
                atom.ch = c; // no closing bracket: an ordinary "["
            } else {
                for (qsizetype k = listStart; k < close; ++k) {
                    const char16_t low = pattern[k].unicode();
                    // A dash forms a range only with a character on each side inside the brackets:
                    // "[a-c]" is one range a..c, while in "[a-]" and "[-a]" the dash is an
                    // ordinary member.
                    if (k + 2 < close && pattern[k + 1] == u'-') {
                        const char16_t high = pattern[k + 2].unicode();
                        // A range written backwards holds nothing.
                        if (low <= high)
                            set.ranges.emplace_back(low, high);
                        k += 2;
                    } else {
                        set.ranges.emplace_back(low, low);
                    }
                }
                // Resumes after the closing bracket; the loop's increment steps past it.
                i = close;
                if (!set.negated && set.ranges.empty())
                    continue; // "[]" stands for no character at all
                atom.kind = Atom::Kind::Set;
                atom.set = int(m_sets.size());
                m_sets.push_back(std::move(set));
            }
        } else {
            atom.ch = c;
        }
        m_atoms.push_back(atom);
    }
    // True when no atom followed the last star, so the text may end with anything.
    m_trailingStar = sawStar && m_atoms.size() == runStart;
    if (!sawStar)
        m_segments.push_back(Segment{0, int(m_atoms.size()), 0, {}}); // the whole text, maybe empty
    else
        closeRun();
    for (auto& segment : m_segments)
        buildMasks(segment);
}

bool WildcardPattern::atomAccepts(const Atom& atom, char16_t c) const {
    switch (atom.kind) {
    case Atom::Kind::Literal:
        return c == atom.ch;
    case Atom::Kind::Any:
        return true;
    case Atom::Kind::Digit:
        return c >= u'0' && c <= u'9';
    case Atom::Kind::Set:
        return m_sets[std::size_t(atom.set)].contains(c);
    }
    return false;
}

void WildcardPattern::buildMasks(Segment& segment) const {
    // One bit per atom, rounded up to 64-bit words: a 70-atom segment needs 2 words, giving 512
    // words in its table.
    segment.words = (segment.length + 63) / 64;
    if (segment.words == 0)
        return;
    // The masks for code unit c start at c * words.
    segment.latinMasks.assign(std::size_t(kLatinRange * segment.words), 0);
    for (int c = 0; c < kLatinRange; ++c)
        maskFor(segment, char16_t(c), &segment.latinMasks[std::size_t(c * segment.words)]);
}

void WildcardPattern::maskFor(const Segment& segment, char16_t c, std::uint64_t* out) const {
    // Bit p is set when atom p of the segment accepts c.
    std::fill(out, out + segment.words, 0);
    for (int p = 0; p < segment.length; ++p) {
        if (atomAccepts(m_atoms[std::size_t(segment.firstAtom + p)], c))
            out[p / 64] |= std::uint64_t(1) << (p % 64);
    }
}

bool WildcardPattern::matchesAt(const Segment& segment, QStringView text, qsizetype at) const {
    // A segment that would run past the end of the text fails at once.
    if (at < 0 || at + segment.length > text.size())
        return false;
    for (int p = 0; p < segment.length; ++p) {
        if (!atomAccepts(m_atoms[std::size_t(segment.firstAtom + p)], text[at + p].unicode()))
            return false;
    }
    return true;
}

qsizetype WildcardPattern::findAfter(const Segment& segment, QStringView text, qsizetype from) const {
    if (segment.length == 0)
        return from;
    const qsizetype n = text.size();
    if (segment.words == 1) {
        // Bit p of state means the segment's first p+1 atoms match the text ending at i; shifting
        // in a 1 starts a new attempt at every position. Example: "a#" on "ba7": 'b' leaves 0, 'a'
        // leaves bit 0, '7' gives bit 1 and returns 3.
        const std::uint64_t hit = std::uint64_t(1) << (segment.length - 1);
        std::uint64_t state = 0;
        std::uint64_t other = 0;
        for (qsizetype i = from; i < n; ++i) {
            const char16_t c = text[i].unicode();
            std::uint64_t mask;
            if (c < kLatinRange) {
                mask = segment.latinMasks[c];
            } else {
                maskFor(segment, c, &other);
                mask = other;
            }
            state = ((state << 1) | 1) & mask;
            if (state & hit)
                return i + 1;
        }
        return -1;
    }
    const int words = segment.words;
    const int last = segment.length - 1;
    std::vector<std::uint64_t> state(std::size_t(words), 0);
    std::vector<std::uint64_t> other(std::size_t(words), 0);
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const std::uint64_t* mask;
        if (c < kLatinRange) {
            mask = &segment.latinMasks[std::size_t(c * words)];
        } else {
            maskFor(segment, c, other.data());
            mask = other.data();
        }
        // The shift runs across words: each word's top bit carries into bit 0 of the next, and the
        // initial carry of 1 starts an attempt at the current character.
        std::uint64_t carry = 1;
        for (int w = 0; w < words; ++w) {
            const std::uint64_t next = state[std::size_t(w)] >> 63;
            state[std::size_t(w)] = ((state[std::size_t(w)] << 1) | carry) & mask[w];
            carry = next;
        }
        // The returned value is the index just past the earliest-ending match, which leaves the
        // most text for later segments.
        if (state[std::size_t(last / 64)] & (std::uint64_t(1) << (last % 64)))
            return i + 1;
    }
    return -1;
}

bool WildcardPattern::matches(QStringView text) const {
    const qsizetype n = text.size();
    // With no star the pattern must cover the whole text: equal length and every atom in place.
    if (m_segments.size() == 1 && !m_leadingStar && !m_trailingStar) {
        const Segment& only = m_segments.front();
        return only.length == n && matchesAt(only, text, 0);
    }
    std::size_t first = 0;
    std::size_t end = m_segments.size();
    qsizetype pos = 0;
    if (!m_leadingStar) {
        const Segment& head = m_segments.front();
        if (!matchesAt(head, text, 0))
            return false;
        pos = head.length;
        first = 1;
    }
    if (!m_trailingStar) {
        // The last segment sits at the very end; the ones between go leftmost first.
        const Segment& tail = m_segments.back();
        // The second test stops the tail from overlapping text the head already used; for example,
        // "ab*b" fails on "ab".
        if (!matchesAt(tail, text, n - tail.length) || n - tail.length < pos)
            return false;
        --end;
        const qsizetype limit = n - tail.length;
        for (std::size_t s = first; s < end; ++s) {
            // Middle segments search only the text before the tail, so none can run into it.
            pos = findAfter(m_segments[s], text.first(limit), pos);
            if (pos < 0)
                return false;
        }
        return true;
    }
    // With no fixed end, each remaining segment only has to appear, in order, after the previous
    // one.
    for (std::size_t s = first; s < end; ++s) {
        pos = findAfter(m_segments[s], text, pos);
        if (pos < 0)
            return false;
    }
    return true;
}
