// TextScan.h — found many bytes at a time: the stretches of text the document builder can copy
// as they stand, and the parser's next markup byte.
//
// A stretch of flowing text is words each followed by at most one white-space byte (which the
// builder writes as a space); a stretch of preformatted text holds no TAB, LF, FF or CR. The
// bytes are judged in blocks, every lane against its left neighbour only, so a stretch ends
// exactly at the first lane judged wrong; a last, partial block is judged with zero lanes after
// its bytes.
// Two kinds of lanes: sixteen bytes with SSE2, and eight as the lanes of a 64-bit word (no
// carry crosses lanes), for processors without it. The builder takes the best one; the tests
// check both against the byte-by-byte rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The scanners are small and called once per text run: inlined, the compiler keeps their state
// in registers.
#if defined(__GNUC__)
#define TEXTSCAN_INLINE inline __attribute__((always_inline))
#else
#define TEXTSCAN_INLINE inline
#endif

namespace textscan {

// The n bytes at p (n at most 8) as the low bytes of a word, the rest zero, read without
// touching a byte outside them. Assembled in registers: a block stored bytewise and read back
// whole would wait for the stores to drain, which on short runs costs more than the judging.
TEXTSCAN_INLINE uint64_t LoadPartial(const char *p, size_t n) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
    if (n >= 8) {
        uint64_t x;
        memcpy(&x, p, 8);
        return x;
    }
    if (n >= 4) {
        // Two overlapping words; where they overlap they hold the same bytes.
        uint32_t low, high;
        memcpy(&low, p, 4);
        memcpy(&high, p + n - 4, 4);
        return uint64_t(low) | (uint64_t(high) << (8 * (n - 4)));
    }
    if (n == 0) return 0;
    // One to three bytes: the first, the middle and the last, some of them the same byte.
    return uint64_t(b[0]) | (uint64_t(b[n / 2]) << (8 * (n / 2))) | (uint64_t(b[n - 1]) << (8 * (n - 1)));
}

// Eight lanes in a 64-bit word; a lane's mask bit is its high bit (bit 8i + 7 for byte i).
struct WordLanes {
    static constexpr int kStride = 8;
    static constexpr bool kUsable = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    typedef uint64_t Block;
    static constexpr uint64_t kOnes = 0x0101010101010101u;
    static constexpr uint64_t kHigh = 0x8080808080808080u;

    static Block Load(const char *p) {
        uint64_t x;
        memcpy(&x, p, sizeof x);
        return x;
    }
    // The first n bytes at p (n below kStride), the lanes after them zero.
    static Block LoadPartial(const char *p, size_t n) { return textscan::LoadPartial(p, n); }
    static void Store(char *p, Block x) { memcpy(p, &x, sizeof x); }
    // The lanes whose byte is below n (n at most 0x80).
    static uint64_t Below(Block x, unsigned n) { return ~(((x & ~kHigh) + kOnes * (0x80 - n)) | x) & kHigh; }
    static uint64_t Equal(Block x, unsigned char c) { return Below(x ^ (kOnes * c), 1); }
    // The lanes whose byte is from lo to hi (lo at most 0x80; hi below 0x80, or 0xFF).
    static uint64_t Between(Block x, unsigned char lo, unsigned char hi) {
        uint64_t atLeast = ~Below(x, lo) & kHigh;
        return hi == 0xFF ? atLeast : atLeast & Below(x, hi + 1u);
    }
    static uint64_t Lanes(int n) { return n >= 8 ? kHigh : kHigh & ((uint64_t(1) << (8 * n)) - 1); }
    static uint64_t Left(uint64_t mask) { return mask << 8; }        // lane i - 1's bit in lane i's place
    static uint64_t LastToFirst(uint64_t mask) { return mask >> 56; }  // the last lane's bit in lane 0's place
    static int First(uint64_t mask) { return __builtin_ctzll(mask) / 8; }
    static uint64_t Before(uint64_t mask) { return mask ? (mask & (0 - mask)) - 1 : ~uint64_t(0); }
    // The block with a space in every lane that holds a TAB, LF, VT, FF or CR.
    static Block BreaksToSpaces(Block x) {
        uint64_t lanes = (Between(x, '\t', '\r') >> 7) * 0xFF;  // every byte of those lanes
        return (x & ~lanes) | (kOnes * ' ' & lanes);
    }
};

#if defined(__SSE2__)
// Sixteen lanes in an SSE2 register; a lane's mask bit is bit i.
struct SseLanes {
    static constexpr int kStride = 16;
    static constexpr bool kUsable = true;
    typedef __m128i Block;

    static Block Load(const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    static Block LoadPartial(const char *p, size_t n) {
        uint64_t low = textscan::LoadPartial(p, n), high = n > 8 ? textscan::LoadPartial(p + 8, n - 8) : 0;
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    }
    static void Store(char *p, Block v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
    static Block BreaksToSpaces(Block v) {
        __m128i clamped = _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8('\t')), _mm_set1_epi8('\r'));
        __m128i breaks = _mm_cmpeq_epi8(clamped, v);
        return _mm_or_si128(_mm_andnot_si128(breaks, v), _mm_and_si128(breaks, _mm_set1_epi8(' ')));
    }
    static uint64_t Equal(Block v, unsigned char c) {
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(c)))));
    }
    // Unsigned: clamping leaves exactly the bytes from lo to hi unchanged.
    static uint64_t Between(Block v, unsigned char lo, unsigned char hi) {
        __m128i clamped = _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8(char(lo))), _mm_set1_epi8(char(hi)));
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(clamped, v)));
    }
    static uint64_t Lanes(int n) { return n >= 16 ? 0xFFFFu : (uint64_t(1) << n) - 1; }
    static uint64_t Left(uint64_t mask) { return mask << 1; }
    static uint64_t LastToFirst(uint64_t mask) { return mask >> 15; }
    static int First(uint64_t mask) { return __builtin_ctz(unsigned(mask)); }
    static uint64_t Before(uint64_t mask) { return mask ? (mask & (0 - mask)) - 1 : ~uint64_t(0); }
};
typedef SseLanes BestLanes;
#else
typedef WordLanes BestLanes;
#endif

// Runs judge over p..end block by block; judge(block, lanes) gives the wrong lanes of the
// block among lanes, the ones to judge. Returns where the stretch ends. A last, partial block
// is the last whole block of the stretch when it has one (its first lanes, judged already, are
// left out), else its bytes with zero lanes after them (those left out).
template <typename L, typename Judge>
TEXTSCAN_INLINE const char *Stretch(const char *p, const char *end, Judge judge) {
    if (!L::kUsable) return p;
    const char *q = p;
    for (; end - q >= L::kStride; q += L::kStride) {
        uint64_t wrong = judge(L::Load(q), L::Lanes(L::kStride));
        if (wrong) return q + L::First(wrong);
    }
    if (q == end) return q;
    if (end - p >= L::kStride) {
        const char *last = end - L::kStride;
        uint64_t lanes = L::Lanes(L::kStride) & ~L::Lanes(int(q - last));
        uint64_t wrong = judge(L::Load(last), lanes);
        return wrong ? last + L::First(wrong) : end;
    }
    uint64_t wrong = judge(L::LoadPartial(q, size_t(end - q)), L::Lanes(int(end - q)));
    return wrong ? q + L::First(wrong) : end;
}

// Flowing text from p. whiteFirst: a white-space byte may come first. *other is set when a
// white-space byte other than the space is in the stretch.
template <typename L = BestLanes>
TEXTSCAN_INLINE const char *FlowingRun(const char *p, const char *end, bool whiteFirst, bool *other) {
    uint64_t previousBlank = whiteFirst ? 0 : L::Lanes(1);  // as if the lane before p were blank
    uint64_t others = 0;
    const char *q = Stretch<L>(p, end, [&](typename L::Block v, uint64_t lanes) {
        // Every lane is judged with its left neighbour, which may lie before the lanes judged.
        uint64_t blank = ~L::Between(v, 0x21, 0xFF) & L::Lanes(L::kStride);  // white space, controls
        uint64_t breaks = L::Between(v, '\t', '\r');                          // TAB, LF, VT, FF, CR
        uint64_t white = L::Equal(v, ' ') | breaks;
        uint64_t wrong = ((blank & ~white) | (white & (L::Left(blank) | previousBlank))) & lanes;
        others |= breaks & lanes & L::Before(wrong);
        previousBlank = L::LastToFirst(blank);
        return wrong;
    });
    if (others) *other = true;
    return q;
}

// Preformatted text from p: it ends at the first TAB, LF, FF or CR.
template <typename L = BestLanes>
TEXTSCAN_INLINE const char *PreformattedRun(const char *p, const char *end) {
    return Stretch<L>(p, end, [](typename L::Block v, uint64_t lanes) {
        return (L::Equal(v, '\t') | L::Equal(v, '\n') | L::Equal(v, '\f') | L::Equal(v, '\r')) & lanes;
    });
}

// The first a or b from p (use the same byte twice for one), or end.
template <typename L = BestLanes>
TEXTSCAN_INLINE const char *FindEither(const char *p, const char *end, unsigned char a, unsigned char b) {
    if (!L::kUsable) {
        while (p < end && static_cast<unsigned char>(*p) != a && static_cast<unsigned char>(*p) != b) ++p;
        return p;
    }
    return Stretch<L>(p, end, [a, b](typename L::Block v, uint64_t lanes) {
        return (L::Equal(v, a) | L::Equal(v, b)) & lanes;
    });
}

// Writes a space over every TAB, LF, VT, FF and CR from p to end: the white space a stretch of
// flowing text holds becomes the spaces the builder writes.
template <typename L = BestLanes>
TEXTSCAN_INLINE void BreaksToSpaces(char *p, char *end) {
    if (L::kUsable)
        for (; end - p >= L::kStride; p += L::kStride) L::Store(p, L::BreaksToSpaces(L::Load(p)));
    for (; p < end; ++p)
        if (*p >= '\t' && *p <= '\r') *p = ' ';
}

}  // namespace textscan
