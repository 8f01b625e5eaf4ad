// The builder's text scanners and its white-space writer, both kinds of lanes, against the
// byte-by-byte rule on random text of every length and alignment, heavy in white space and
// control bytes.
#include "TextScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// NUL and the other control bytes count as blank along with the space. The parameter is unsigned,
// so bytes from 0x80 up stay outside even where char is signed.
bool Blank(unsigned char c) { return c <= ' '; }
// A strict subset of Blank: 9 to 13 and the space. A byte like 0x01 is Blank but not White, and
// that difference is what ends a flowing run at once.
bool White(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where the stretch of flowing text ends, byte by byte.
const char *FlowingByBytes(const char *p, const char *end, bool whiteFirst, bool *other) {
    for (const char *q = p; q < end; ++q) {
        unsigned char c = static_cast<unsigned char>(*q);
        // With whiteFirst, a white byte at p itself is accepted; otherwise it ends the run at
        // length 0. In "ab  cd" the first space passes and the second stops the scan at index 3.
        bool previousBlank = q == p ? !whiteFirst : Blank(static_cast<unsigned char>(q[-1]));
        if ((Blank(c) && !White(c)) || (White(c) && previousBlank)) return q;
        // Reached only for bytes inside the run, so a tab that ends the run is not reported.
        if (White(c) && c != ' ') *other = true;
    }
    return end;
}

const char *PreformattedByBytes(const char *p, const char *end) {
    for (const char *q = p; q < end; ++q)
        if (*q == '\t' || *q == '\n' || *q == '\f' || *q == '\r') return q;
    return end;
}

template <typename L>
void CheckLanes(const char *what) {
    std::string controls;  // every byte up to "!", then the high ones
    for (int c = 0; c <= 0x21; ++c) controls += char(c);
    controls += "\x7f\x80\xa0\xffxyz";
    const std::string alphabets[] = {
        std::string("ab ab ab ab\n", 12),
        controls,
        "abcdefghijklmnop <&",
    };
    // The fixed seed makes every run draw the same texts, so a round number in a failure message
    // can be reproduced.
    unsigned seed = 11;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 6000; ++round) {
        const std::string &alphabet = alphabets[round % 3];
        std::string text(size_t(next() % 70), ' ');
        // The low bits of a generator modulo a power of two repeat quickly, so the index is taken
        // from the bits above the lowest eight.
        for (char &c : text) c = alphabet[(next() >> 8) % alphabet.size()];
        size_t offset = next() % 5;  // unaligned starts
        std::string buffer = std::string(offset, 'q') + text;
        const char *p = buffer.data() + offset, *end = buffer.data() + buffer.size();
        for (bool whiteFirst : {false, true}) {
            // Both flags start afresh in each pass because the byte rule only ever sets its flag,
            // never clears it.
            bool wantOther = false, gotOther = false;
            const char *want = FlowingByBytes(p, end, whiteFirst, &wantOther);
            const char *got = textscan::FlowingRun<L>(p, end, whiteFirst, &gotOther);
            ASSERT_EQ(want - p, got - p) << what << " flowing, round " << round;
            ASSERT_EQ(wantOther, gotOther) << what << " flowing, round " << round;
        }
        ASSERT_EQ(PreformattedByBytes(p, end) - p, textscan::PreformattedRun<L>(p, end) - p)
            << what << " preformatted, round " << round;
        std::string spaced = text, want = text;
        for (char &c : want)
            if (c >= '\t' && c <= '\r') c = ' ';
        textscan::BreaksToSpaces<L>(&spaced[0], &spaced[0] + spaced.size());
        ASSERT_EQ(want, spaced) << what << " spaces, round " << round;
        // With b equal to '<' both wanted bytes are the same, so the pair search must also work as
        // a search for one byte.
        for (unsigned char b : {'<', '&'}) {
            const char *want = p;
            while (want < end && *want != '<' && static_cast<unsigned char>(*want) != b) ++want;
            ASSERT_EQ(want - p, textscan::FindEither<L>(p, end, '<', b) - p) << what << " markup, round " << round;
        }
    }
}

}  // namespace

TEST(TextScan, LanesFindTheStretchesTheByteRuleFinds) {
    // Word lanes are checked only where they declare themselves usable; the best lanes are checked
    // in either case.
    if (textscan::WordLanes::kUsable) CheckLanes<textscan::WordLanes>("64-bit lanes");
    CheckLanes<textscan::BestLanes>("best lanes");
}
