#include "flood_fill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace dosdeck {

namespace {

static_assert(std::endian::native == std::endian::little,
    "the word scans take the byte at the lowest address as the lowest byte");

constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr int kWordBytes = 8;

uint64_t load_word(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Below this many pixels a search by words is quicker than a library call.
constexpr int kLibrarySearchPx = 64;

// High bit set in exactly the zero bytes of `word`; unlike the shorter
// borrow trick it has no false hits, so the highest hit is exact too.
uint64_t zero_bytes(uint64_t word)
{
    constexpr uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7F;
    return ~(((word & kLowSevenBits) + kLowSevenBits) | word | kLowSevenBits);
}

int lowest_byte(uint64_t hits) { return std::countr_zero(hits) / 8; }
int highest_byte(uint64_t hits) { return (63 - std::countl_zero(hits)) / 8; }

// Searches one row for the border colour: a fill bounded by one colour
// spends nearly all its time looking for that colour, so the long searches
// for it go to the C library's memchr and memrchr, which take many pixels at
// a step; short searches, as in small cells, and the search for the end of
// a run of border take eight pixels at a time.
class RowScan {
public:
    RowScan(const uint8_t* row, uint8_t border)
        : m_row(row), m_border(border), m_pattern(kEveryByte * border)
    {
    }

    // First x in [from, to] on the border colour, else a column past `to`.
    int next_border(int from, int to) const
    {
        if (to - from < kLibrarySearchPx) {
            int x = from;
            for (; x + kWordBytes - 1 <= to; x += kWordBytes) {
                if (uint64_t hits = zero_bytes(load_word(m_row + x) ^ m_pattern))
                    return x + lowest_byte(hits);
            }
            while (x <= to && m_row[x] != m_border)
                ++x;
            return x;
        }
        const void* found = std::memchr(m_row + from, m_border, static_cast<size_t>(to - from + 1));
        return found ? static_cast<int>(static_cast<const uint8_t*>(found) - m_row) : to + 1;
    }

    // First x in [from, to] not on the border colour, else a column past `to`.
    int next_open(int from, int to) const
    {
        int x = from;
        for (; x + kWordBytes - 1 <= to; x += kWordBytes) {
            if (uint64_t hits = load_word(m_row + x) ^ m_pattern)
                return x + lowest_byte(hits);
        }
        while (x <= to && m_row[x] == m_border)
            ++x;
        return x;
    }

    // Last x in [to, from], searching leftwards, on the border colour, or to - 1.
    int previous_border(int from, int to) const
    {
        if (from - to < kLibrarySearchPx) {
            int x = from;
            for (; x - kWordBytes + 1 >= to; x -= kWordBytes) {
                const int first = x - kWordBytes + 1;
                if (uint64_t hits = zero_bytes(load_word(m_row + first) ^ m_pattern))
                    return first + highest_byte(hits);
            }
            while (x >= to && m_row[x] != m_border)
                --x;
            return x;
        }
        const void* found = memrchr(m_row + to, m_border, static_cast<size_t>(from - to + 1));
        return found ? static_cast<int>(static_cast<const uint8_t*>(found) - m_row) : to - 1;
    }

private:
    const uint8_t* m_row;
    uint8_t m_border;
    uint64_t m_pattern;
};

// One bit per pixel: which pixels the fill has reached. A row is cleared
// only when the fill first reaches it, so a small fill does not pay for
// clearing the whole screen's worth of bits.
class VisitedMask {
public:
    bool test(int x, int y) const
    {
        return m_reached[y] && ((m_words[y * kWordsPerRow + x / 64] >> (x % 64)) & 1);
    }

    void set_span(int y, int left, int right)
    {
        uint64_t* row = &m_words[y * kWordsPerRow];
        if (!m_reached[y]) {
            std::fill(row, row + kWordsPerRow, 0);
            m_reached[y] = true;
        }
        const int first = left / 64, last = right / 64;
        const uint64_t head = ~uint64_t { 0 } << (left % 64);
        const uint64_t tail = ~uint64_t { 0 } >> (63 - right % 64);
        if (first == last) {
            row[first] |= head & tail;
            return;
        }
        row[first] |= head;
        std::fill(row + first + 1, row + last, ~uint64_t { 0 });
        row[last] |= tail;
    }

private:
    static_assert(kScreenWidth % 64 == 0);
    static constexpr int kWordsPerRow = kScreenWidth / 64;

    std::unique_ptr<uint64_t[]> m_words { new uint64_t[kWordsPerRow * kScreenHeight] };
    std::array<bool, kScreenHeight> m_reached {};
};

// A row still to be looked through, between two columns, for segments the
// fill has not reached yet. The row it was reached from, y - direction, is
// already painted between the same columns.
struct PendingSpan {
    int y;
    int left;
    int right;
    int direction;
};

// Works on segments: runs of non-border pixels in a row, each ended by a
// border pixel or the screen edge. A segment is always painted whole, so it
// is either entirely visited or not at all, and one bit test per segment
// tells which.
class RegionFill {
public:
    RegionFill(Framebuffer& frame, uint8_t border, uint8_t fill)
        : m_frame(frame), m_border(border), m_fill(fill)
    {
    }

    void run(int x, int y)
    {
        const auto [left, right] = paint_segment(x, y);
        queue({ y - 1, left, right, -1 });
        queue({ y + 1, left, right, 1 });
        while (!m_pending.empty()) {
            const PendingSpan span = m_pending.back();
            m_pending.pop_back();
            look_through(span);
        }
    }

private:
    struct Segment {
        int left;
        int right;
    };

    RowScan scan_row(int y) const { return RowScan(m_frame.row(y), m_border); }

    Segment paint_segment(int x, int y)
    {
        const RowScan row = scan_row(y);
        const int left = row.previous_border(x, 0) + 1;
        const int right = row.next_border(x, kScreenWidth - 1) - 1;
        std::memset(m_frame.row(y) + left, m_fill, right - left + 1);
        m_visited.set_span(y, left, right);
        return { left, right };
    }

    void look_through(const PendingSpan& span)
    {
        const RowScan row = scan_row(span.y);
        int x = row.next_open(span.left, span.right);
        while (x <= span.right) {
            const int end = m_visited.test(x, span.y) ? row.next_border(x, span.right) - 1
                                                      : fill_segment(span, x);
            x = row.next_open(end + 1, span.right);
        }
    }

    // Paints the segment through x in the span's row and queues its
    // neighbours; returns the segment's right end.
    int fill_segment(const PendingSpan& span, int x)
    {
        const Segment segment = paint_segment(x, span.y);
        queue_around(span, segment);
        return segment.right;
    }

    // Onwards under the whole segment; back towards the row the span came
    // from only where the segment reaches past that row's painted part.
    void queue_around(const PendingSpan& span, const Segment& segment)
    {
        const int back_y = span.y - span.direction;
        queue({ span.y + span.direction, segment.left, segment.right, span.direction });
        if (segment.left < span.left)
            queue({ back_y, segment.left, span.left - 1, -span.direction });
        if (segment.right > span.right)
            queue({ back_y, span.right + 1, segment.right, -span.direction });
    }

    void queue(const PendingSpan& span)
    {
        if (span.y >= 0 && span.y < kScreenHeight)
            m_pending.push_back(span);
    }

    Framebuffer& m_frame;
    uint8_t m_border;
    uint8_t m_fill;
    VisitedMask m_visited;
    std::vector<PendingSpan> m_pending;
};

}  // namespace

void flood_fill(Framebuffer& frame, int x, int y, uint8_t border, uint8_t fill)
{
    border &= 0x0F;
    fill &= 0x0F;
    if (!Framebuffer::contains(x, y) || frame.at(x, y) == border)
        return;
    RegionFill(frame, border, fill).run(x, y);
    frame.mark_dirty();
}

}  // namespace dosdeck
