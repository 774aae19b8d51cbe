/*
 * Tests two routines. NormalizeVersionText cuts received version text in place down to a base,
 * optionally followed by one letter and then one digit. CompareFirmwareVersions orders such texts.
 * The tables show the truncation rules ("1.02ab" becomes "1.02a", "1.02a12" becomes "1.02a1",
 * "1.02 beta" and "1.02-1" become "1.02"). They also show the ordering: a lowercase suffix sorts
 * before the plain base, which sorts before an uppercase suffix. A separate case guards against
 * any byte past the terminator being read or written.
 */
#include "protocol/firmware_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qx {
namespace {

TEST(NormalizeVersionText, CutsToBaseAndSuffix) {
    struct Case {
        const char* received;
        const char* normalised;
    };
    const Case cases[] = {
        {"1.02", "1.02"},       {"1.02 beta", "1.02"}, {"1.02-1", "1.02"},   {"1.02a", "1.02a"},
        {"1.02ab", "1.02a"},    {"1.02a12", "1.02a1"}, {"1.02B3x", "1.02B3"}, {"1.2a", "1.2a"},
        {"V1.02", "V1.02"},     {"", ""},              {"1.0", "1.0"},       {"1.02\x82\xA0", "1.02"},
        {"1.02a\x82", "1.02a"},
    };
    for (const Case& c : cases) {
        // 32 bytes is enough for the longest received text in the table plus its terminator, so
        // the strcpy stays in bounds.
        char text[32];
        std::strcpy(text, c.received);
        // Normalisation rewrites the buffer itself, so the expectation compares the same array
        // afterwards.
        NormalizeVersionText(text);
        EXPECT_STREQ(text, c.normalised) << "received " << c.received;
    }
}

// A null argument must simply return. The child exits with code 0 only if the call came back, so a
// crash shows up as a different exit.
TEST(NormalizeVersionTextDeathTest, ReturnsOnANullPointer) {
    EXPECT_EXIT(
        {
            NormalizeVersionText(nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The text is laid in a buffer of exactly its own size (no slack) and guarded by
// sentinels: nothing past the terminator may be read or written.
TEST(NormalizeVersionText, NeverTouchesBytesAfterTheTerminator) {
    // The texts stop at every length around the base-plus-suffix shape, so every stopping point of
    // the scan meets the terminator.
    const char* texts[] = {"", "1", "1.", "1.0", "1.02", "1.02a", "1.02a1", "1.02ab"};
    for (const char* text : texts) {
        const std::size_t size = std::strlen(text) + 1;
        // The string holds the text together with its terminator, so the sentinels start exactly
        // one byte past the terminator.
        std::string buffer(text, size);
        // These are seven sentinel bytes, longer than any suffix the routine might look ahead for.
        buffer += "\xEE\xEE\xEE\xEE\xEE\xEE\xEE";
        NormalizeVersionText(buffer.data());
        // Any write past the terminator would alter these sentinel bytes.
        EXPECT_EQ(buffer.substr(size), "\xEE\xEE\xEE\xEE\xEE\xEE\xEE") << text;
        // Under ASan this also fails on a read past the end of an exact-size heap copy.
        char* exact = new char[size];
        // Copying exactly strlen + 1 bytes leaves no slack, so a one-byte over-read lands outside
        // the allocation.
        std::memcpy(exact, text, size);
        NormalizeVersionText(exact);
        delete[] exact;
    }
}

// The image is always "1.02". Each router text is normalised first, so "1.02 beta" compares equal
// and the image counts as not newer. "1.0" sorts below "1.02", so the image counts as newer.
TEST(CompareFirmwareVersions, OrdersTheImageAgainstRouterTexts) {
    struct Case {
        const char* router;  // as received; normalised before comparing
        bool image_newer;
    };
    const Case cases[] = {
        {"1.01", true},   {"1.01Z9", true}, {"1.02", false},  {"1.02 beta", false}, {"1.02a", true},
        {"1.02a9", true}, {"1.02A", false}, {"1.02B3x", false}, {"1.03", false},    {"1.0", true},
        {"1.1", false},   {"10.00", false}, {"2.0", false},   {"V1.00", false},     {"1.02\x82\xA0", false},
        {"\x82\x50.00", false},
    };
    for (const Case& c : cases) {
        char router[32];
        std::strcpy(router, c.router);
        NormalizeVersionText(router);
        // Only the sign matters: a result above zero means the image outranks what the router
        // reports.
        EXPECT_EQ(CompareFirmwareVersions("1.02", router) > 0, c.image_newer) << "router " << c.router;
    }
}

TEST(CompareFirmwareVersions, PairsOfVersions) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"1.02b", "1.02a1", 1}, {"1.02a", "1.02a1", -1}, {"1.02a1", "1.02a", 1}, {"1.02A", "1.02b", 1},
        {"1.02B", "1.02A9", 1}, {"1.02A", "1.02A", 0},   {"1.02", "1.02z", 1},   {"1.02", "1.02", 0},
        {"1.0", "1.0", 0},      {"", "", 0},             {"", "1.02", -1},
    };
    for (const Case& c : cases) {
        const int got = CompareFirmwareVersions(c.a, c.b);
        // This folds any magnitude into -1, 0 or 1, so only the order is checked.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
        const int back = CompareFirmwareVersions(c.b, c.a);
        // Swapping the arguments must flip the sign. For example, "1.02b" vs "1.02a1" gives 1, and
        // the reverse gives -1.
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
    // A null first argument compares equal to the empty text.
    EXPECT_EQ(CompareFirmwareVersions(nullptr, ""), 0);
}

// The chain from the documentation of the ordering, checked pairwise in order.
TEST(CompareFirmwareVersions, ChainIsStrictlyIncreasing) {
    const char* chain[] = {"1.02a", "1.02a1", "1.02b", "1.02", "1.02A", "1.02A1", "1.02B", "1.03a", "1.03"};
    // Writing the bound as i + 1 < size keeps chain[i + 1] in range and checks each adjacent pair
    // once.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        EXPECT_LT(CompareFirmwareVersions(chain[i], chain[i + 1]), 0) << chain[i] << " < " << chain[i + 1];
}

}  // namespace
}  // namespace qx
