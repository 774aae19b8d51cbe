#include "platform/windows/image.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/windows/gdi.h"

namespace qx {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr DWORD kBiRgb = 0;
constexpr int kMaxSide = 4096;

std::uint32_t U32(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(b[at]) | (static_cast<unsigned>(b[at + 1]) << 8));
}

std::size_t RowBytes(int width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

int IndexAt(std::span<const std::byte> row, int x, int bits) {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    const unsigned byte = static_cast<unsigned>(row[bit / 8]);
    const unsigned shift = 8 - bits - (bit % 8);
    return static_cast<int>((byte >> shift) & ((1u << bits) - 1));
}

// `heightDivisor` is 2 for icon images, whose header counts both halves.
std::optional<Image> Decode(std::span<const std::byte> b, bool icon) {
    if (b.size() < kInfoHeaderSize) return std::nullopt;
    const std::uint32_t headerSize = U32(b, 0);
    const int width = static_cast<std::int32_t>(U32(b, 4));
    int height = static_cast<std::int32_t>(U32(b, 8));
    const int planes = U16(b, 12);
    const int bits = U16(b, 14);
    const DWORD compression = U32(b, 16);
    const std::uint32_t colorsUsed = U32(b, 32);
    if (headerSize < kInfoHeaderSize || headerSize > b.size() || planes != 1) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;
    if (compression != kBiRgb) return std::nullopt;
    bool topDown = false;
    if (height < 0) {
        if (icon || height == INT32_MIN) return std::nullopt;
        height = -height;
        topDown = true;
    }
    if (icon) {
        if (height % 2 != 0) return std::nullopt;
        height /= 2;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    const std::size_t maxColors = std::size_t{1} << bits;
    const std::size_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
    if (colors > maxColors) return std::nullopt;

    const std::size_t paletteAt = headerSize;
    const std::size_t pixelsAt = paletteAt + colors * 4;
    const std::size_t rowBytes = RowBytes(width, bits);
    const std::size_t maskRowBytes = RowBytes(width, 1);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t needed = pixelsAt + rowBytes * h + (icon ? maskRowBytes * h : 0);
    if (needed > b.size()) return std::nullopt;

    std::vector<COLORREF> palette(colors);
    for (std::size_t i = 0; i < colors; ++i) {
        const std::size_t at = paletteAt + i * 4;  // RGBQUAD: blue, green, red, reserved
        palette[i] = RGB(static_cast<BYTE>(b[at + 2]), static_cast<BYTE>(b[at + 1]), static_cast<BYTE>(b[at]));
    }
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * h);
    image.opaque.assign(static_cast<std::size_t>(width) * h, 1);
    const std::size_t maskAt = pixelsAt + rowBytes * h;
    for (int y = 0; y < height; ++y) {
        const std::size_t stored = topDown ? static_cast<std::size_t>(y) : h - 1 - static_cast<std::size_t>(y);
        const auto row = b.subspan(pixelsAt + stored * rowBytes, rowBytes);
        for (int x = 0; x < width; ++x) {
            const auto index = static_cast<std::size_t>(IndexAt(row, x, bits));
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            image.pixels[at] = index < colors ? palette[index] : RGB(0, 0, 0);
            if (icon) {
                const auto mask = b.subspan(maskAt + stored * maskRowBytes, maskRowBytes);
                image.opaque[at] = IndexAt(mask, x, 1) == 0 ? 1 : 0;  // AND bit 1: transparent
            }
        }
    }
    return image;
}

// ---- reduction to cells ----

constexpr std::array<char32_t, 16> kQuadrantGlyphs = {
    U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛', U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█',
};
constexpr unsigned kAllQuadrants = 15;

// Light, for a monochrome screen: luma (ITU-R BT.601) of mid grey and up.
constexpr int kLightLuma = 128;

struct Sample {
    bool opaque = false;
    COLORREF colour = 0;
};

// The colour most of the picture's opaque pixels in [x0, x0 + w) x [y0, y0 + h) have
// (picture coordinates; a region beyond an edge takes the pixels along that edge).
// The most common colour rather than the average keeps a pixel-art picture's own
// colours: a thin outline or a dither does not turn a sample into a third colour.
Sample Dominant(const Image& image, int x0, int y0, int w, int h) {
    const int xa = std::clamp(x0, 0, image.width - 1);
    const int xb = std::clamp(x0 + w, xa + 1, image.width);
    const int ya = std::clamp(y0, 0, image.height - 1);
    const int yb = std::clamp(y0 + h, ya + 1, image.height);
    std::vector<std::pair<COLORREF, int>> counts;
    int opaque = 0;
    for (int py = ya; py < yb; ++py) {
        for (int px = xa; px < xb; ++px) {
            if (!image.OpaqueAt(px, py)) continue;
            ++opaque;
            const COLORREF c = image.At(px, py);
            auto it = std::find_if(counts.begin(), counts.end(), [c](const auto& e) { return e.first == c; });
            if (it == counts.end()) counts.emplace_back(c, 1);
            else ++it->second;
        }
    }
    if (opaque == 0 || opaque * 2 < (xb - xa) * (yb - ya)) return {};
    // The first of equally common colours, in reading order.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return {true, most->first};
}

bool IsLight(COLORREF c) {
    return 299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c) >= kLightLuma * 1000;
}

long Distance(Color a, Color b) {
    const COLORREF x = PaletteColor(a), y = PaletteColor(b);
    const long dr = static_cast<long>(GetRValue(x)) - GetRValue(y);
    const long dg = static_cast<long>(GetGValue(x)) - GetGValue(y);
    const long db = static_cast<long>(GetBValue(x)) - GetBValue(y);
    return dr * dr + dg * dg + db * db;
}

bool IsBright(Color c) { return static_cast<int>(c) >= 8; }

// The samples' colour that stands best for the samples in `mask`, and the error it makes.
std::pair<Color, long> Representative(const std::array<Color, 4>& samples, unsigned mask) {
    Color best = samples[0];
    long bestError = LONG_MAX;
    for (unsigned i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        long error = 0;
        for (unsigned j = 0; j < 4; ++j) {
            if (mask & (1u << j)) error += Distance(samples[i], samples[j]);
        }
        if (error < bestError) {
            bestError = error;
            best = samples[i];
        }
    }
    return {best, bestError == LONG_MAX ? 0 : bestError};
}

// Two colours and a pattern for four samples. `halves`: only patterns whose upper and
// lower quadrant pairs are whole (half blocks).
Cell TwoColours(const std::array<Color, 4>& samples, bool halves) {
    unsigned bestMask = kAllQuadrants;
    Color fg = samples[0], bg = samples[0];
    long bestError = LONG_MAX;
    // Each split of the samples in two once (the upper left one always on the set
    // side), one colour for all first, so a tie keeps the fewer colours.
    for (unsigned step = 0; step < 8; ++step) {
        const unsigned mask = kAllQuadrants - 2 * step;
        if (halves && mask != 3 && mask != kAllQuadrants) continue;
        const auto [a, errorA] = Representative(samples, mask);
        const auto [b, errorB] = Representative(samples, kAllQuadrants & ~mask);
        if (errorA + errorB < bestError) {
            bestError = errorA + errorB;
            bestMask = mask;
            fg = a;
            bg = mask == kAllQuadrants ? a : b;
        }
    }
    // A terminal with 8 colours shows bright colours only in the foreground.
    if (IsBright(bg) && !IsBright(fg)) {
        std::swap(fg, bg);
        bestMask = kAllQuadrants & ~bestMask;
    }
    return Cell{QuadrantGlyph(bestMask), fg, bg, kAttrNone};
}

}  // namespace

char32_t QuadrantGlyph(unsigned quadrants) { return kQuadrantGlyphs[quadrants & kAllQuadrants]; }

std::optional<Cell> PictureCell(const Image& image, int x, int y, int column, int row, Color under,
                                ScreenCapabilities screen) {
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    const bool halves = !screen.quadrants;
    const int sampleWidth = halves ? kCellWidthPx : kCellWidthPx / 2;
    const int sampleHeight = kCellHeightPx / 2;
    std::array<Sample, 4> samples;
    for (unsigned i = 0; i < 4; ++i) {
        const int dx = halves ? 0 : static_cast<int>(i % 2) * sampleWidth;
        const int dy = static_cast<int>(i / 2) * sampleHeight;
        samples[i] = Dominant(image, column * kCellWidthPx + dx - x, row * kCellHeightPx + dy - y, sampleWidth,
                             sampleHeight);
    }
    if (std::none_of(samples.begin(), samples.end(), [](const Sample& s) { return s.opaque; })) return std::nullopt;
    if (screen.colors == ColorDepth::Mono) {
        // Ink is what stands out from the picture's ground: its top-left pixel, or what
        // lies under the picture where that pixel is transparent.
        const bool lightGround =
            image.OpaqueAt(0, 0) ? IsLight(image.At(0, 0)) : IsLight(PaletteColor(under));
        unsigned ink = 0;
        for (unsigned i = 0; i < 4; ++i) {
            if (samples[i].opaque && IsLight(samples[i].colour) != lightGround) ink |= 1u << i;
        }
        return Cell{QuadrantGlyph(ink), Color::White, Color::Black, kAttrNone};
    }
    std::array<Color, 4> colours;
    for (unsigned i = 0; i < 4; ++i) colours[i] = samples[i].opaque ? NearestColor(samples[i].colour) : under;
    return TwoColours(colours, halves);
}

std::optional<Image> DecodeDib(std::span<const std::byte> bytes) { return Decode(bytes, false); }
std::optional<Image> DecodeIconImage(std::span<const std::byte> bytes) { return Decode(bytes, true); }

std::optional<Image> LoadBitmapImage(ResourceName name) {
    const auto bytes = ResourceBytes(name, RT_BITMAP);
    if (bytes.empty()) return std::nullopt;
    return DecodeDib(bytes);
}

std::optional<Image> LoadIconImage(ResourceName id) {
    // GRPICONDIR: reserved, type (1), count; then 14-byte entries: width, height,
    // colour count, reserved, planes, bit count, bytes in resource, icon id.
    const auto dir = ResourceBytes(id, RT_GROUP_ICON);
    if (dir.size() < 6 || U16(dir, 2) != 1) return std::nullopt;
    const std::size_t count = U16(dir, 4);
    if (dir.size() < 6 + count * 14) return std::nullopt;
    std::optional<Image> best;
    int bestScore = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + i * 14;
        const WORD iconId = U16(dir, at + 12);
        const auto bytes = ResourceBytes(iconId, RT_ICON);
        std::optional<Image> image = DecodeIconImage(bytes);
        if (!image) continue;
        const int bits = bytes.size() >= 16 ? U16(bytes, 14) : 0;
        int score = image->width * image->height;  // otherwise the largest
        if (bits == 4 && image->width == 32 && image->height == 32) score = 1 << 30;
        else if (bits == 4 && image->width == 16 && image->height == 16) score = 1 << 29;
        if (score > bestScore) {
            bestScore = score;
            best = std::move(image);
        }
    }
    return best;
}

}  // namespace qx
