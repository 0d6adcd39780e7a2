#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// A growing array kept in fixed-size segments: push_back never moves what is
// already stored, so appending to a list of a million entries costs the same
// as appending to an empty one.
template <class T, std::size_t SegmentBits = 16> class SegmentedVector {
public:
    static constexpr std::size_t kSegment = std::size_t(1) << SegmentBits;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    const T& operator[](std::size_t i) const { return (*m_segments[i >> SegmentBits])[i & (kSegment - 1)]; }
    T& operator[](std::size_t i) { return (*m_segments[i >> SegmentBits])[i & (kSegment - 1)]; }

    void push_back(const T& value) {
        if ((m_size & (kSegment - 1)) == 0 && (m_size >> SegmentBits) == m_segments.size())
            m_segments.push_back(std::make_unique<Segment>());
        (*this)[m_size++] = value;
    }

    void clear() {
        m_segments.clear();
        m_size = 0;
    }

    std::vector<T> toVector() const {
        std::vector<T> out;
        out.reserve(m_size);
        for (std::size_t i = 0; i < m_size; ++i)
            out.push_back((*this)[i]);
        return out;
    }
    void assign(const std::vector<T>& values) {
        clear();
        for (const T& value : values)
            push_back(value);
    }

    std::size_t bytesHeld() const { return m_segments.size() * sizeof(Segment); }

private:
    using Segment = std::array<T, kSegment>;
    std::vector<std::unique_ptr<Segment>> m_segments;
    std::size_t m_size = 0;
};
