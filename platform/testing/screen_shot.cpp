/*
 * Turns a headless ScreenBuffer into text a person can review and checks it against golden files.
 * ScreenRows gives the plain rows, while PictureSamples expands each block-character cell into one
 * palette digit per quadrant, recovering the quadrant bits through BlockQuadrants and
 * QuadrantGlyph. ExpectGolden then compares either form with a stored file, or rewrites the file
 * when QX_UPDATE_GOLDEN is set.
 */
#include "platform/testing/screen_shot.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/windows/image.h"

namespace qx {

namespace {

// Only the low four bits are used, so each of the 16 colours maps to one hex digit, e.g. Red (9)
// to '9' and White (15) to 'F'.
char Digit(Color c) { return "0123456789ABCDEF"[static_cast<int>(c) & 15]; }

}  // namespace

std::optional<unsigned> BlockQuadrants(char32_t ch) {
    // Mask 0 is skipped because a blank is handled by the caller, so a match is always a nonzero
    // set of quadrant bits.
    for (unsigned q = 1; q < 16; ++q) {
        if (QuadrantGlyph(q) == ch) return q;
    }
    return std::nullopt;
}

std::string ScreenRows(const ScreenBuffer& screen) {
    std::string out;
    for (int y = 0; y < screen.Rows(); ++y) {
        std::string row = screen.RowText(y);
        // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased and only the '\n' is kept.
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + '\n';
    }
    return out;
}

std::string PictureSamples(const ScreenBuffer& screen, int left, int top, int right, int bottom) {
    std::string out;
    for (int y = top; y < bottom; ++y) {
        std::string upper, lower;
        for (int x = left; x < right; ++x) {
            // A cell outside the screen counts as a default blank (White on Black), so it samples
            // as "00".
            const Cell& cell = screen.Contains(x, y) ? screen.At(x, y) : Cell{};
            const std::optional<unsigned> q = cell.ch == U' ' ? 0u : BlockQuadrants(cell.ch);
            // With q = 5 (bits 1 and 4), Red foreground and Black background, the upper line gets
            // "90" and the lower line "90".
            for (unsigned bit : {1u, 2u}) upper += q ? Digit(*q & bit ? cell.fg : cell.bg) : ' ';
            for (unsigned bit : {4u, 8u}) lower += q ? Digit(*q & bit ? cell.fg : cell.bg) : ' ';
        }
        out += upper + '\n' + lower + '\n';
    }
    return out;
}

void ExpectGolden(const std::string& path, const std::string& actual) {
    if (std::getenv("QX_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        // GTEST_SKIP returns from this function, so a rewritten file is never compared in the same
        // run.
        GTEST_SKIP() << "rewrote " << path << "; review the diff";
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; regenerate it with QX_UPDATE_GOLDEN=1 and review it";
    std::stringstream expected;
    expected << in.rdbuf();
    // Printing `actual` shows the new screen in full, so it can be checked before regenerating the
    // file.
    EXPECT_EQ(actual, expected.str()) << "the screen differs from " << path << ":\n" << actual;
}

}  // namespace qx
