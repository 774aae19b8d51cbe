// Pictures carried as resources: device-independent bitmaps (RT_BITMAP: a 40-byte
// BITMAPINFOHEADER, a colour table, the rows bottom-up padded to 4 bytes) and icons
// (RT_GROUP_ICON directories naming RT_ICON images, each a bitmap of doubled height
// followed by its AND mask). Decoding checks every size against the bytes it has and
// gives nothing for anything it does not understand; the caller decides what then.
// A decoded picture is shown in block characters, one cell at a time (PictureCell).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/system/resources.h"
#include "platform/win_types.h"
#include "platform/windows/backend.h"

namespace qx {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;   // top row first
    std::vector<std::uint8_t> opaque;  // 1 where the pixel is drawn (icons have a mask)

    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool OpaqueAt(int x, int y) const { return opaque[static_cast<std::size_t>(y * width + x)] != 0; }
};

// A packed bitmap (header, colour table, pixels) of 1, 4 or 8 bits per pixel, BI_RGB.
std::optional<Image> DecodeDib(std::span<const std::byte> bytes);
// An icon image: the bitmap's height field counts the XOR and AND halves.
std::optional<Image> DecodeIconImage(std::span<const std::byte> bytes);

// The block character whose quadrants in `quadrants` show the foreground: bit 1 the
// upper left, 2 the upper right, 4 the lower left, 8 the lower right (0: a blank).
char32_t QuadrantGlyph(unsigned quadrants);

// One character cell of a picture whose top-left corner lies at pixel (x, y) of the
// cell grid (8 x 16 pixels a cell): the cell at `column`, `row` of that grid, or nothing
// where the picture leaves the cell alone (transparent all over).
//
// With quadrant glyphs a cell shows 2 x 2 samples of 4 x 8 pixels (U+2596..U+259F and
// the half and full blocks), without them 1 x 2 samples of 8 x 8 pixels (half blocks).
// A sample takes the colour most of its opaque pixels have, and is transparent when
// fewer than half are opaque; samples beyond the picture's edge, in the cells its size
// rounds to, repeat the edge. In colour a cell shows at most two palette colours: the
// pair, and the pattern of samples in each, that stands for its samples best; a
// transparent sample counts as `under`, the colour already in the cell. On a monochrome
// screen a sample is ink (the terminal's foreground) where it stands out from the
// picture's ground and paper elsewhere: the ground is the picture's top-left pixel, or
// `under` where that is transparent; a dark ground has light ink (the splash's title on
// black), a light one dark ink (an icon on the dialog's face).
std::optional<Cell> PictureCell(const Image& image, int x, int y, int column, int row, Color under,
                                ScreenCapabilities screen);

// RT_BITMAP resource `name`.
std::optional<Image> LoadBitmapImage(ResourceName name);
// The best image of group icon `id` for the terminal: 16 colours at 32 x 32, else
// 16 colours at 16 x 16, else the largest that decodes.
std::optional<Image> LoadIconImage(ResourceName id);

}  // namespace qx
