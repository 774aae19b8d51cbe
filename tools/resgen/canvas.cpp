/*
 * Provides a bounds-checked drawing surface of palette indexes, used by the splash picture
 * generator. Every drawing call ends in Plot, which checks the coordinates and that the colour is
 * below 16 before writing the IndexedImage. Fill, Dither and Frame are loops over Plot, and Text
 * turns each ink cell of a glyph from a fixed 5 x 7 map into a scaled Fill. Because checks happen
 * pixel by pixel, a call that throws may already have painted some pixels.
 */
#include "tools/resgen/canvas.h"

#include <array>
#include <map>

namespace qx::resgen {

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// The extra column leaves one blank column between neighbouring glyphs.
constexpr int kAdvance = kGlyphWidth + 1;

using Glyph = std::array<const char*, kGlyphHeight>;

// The font: '#' is ink. Only the characters the picture uses.
const std::map<char, Glyph>& Font() {
    // The map is a function-local static, built once on first use. Each glyph is seven row strings
    // of five characters, indexed as [row][col].
    static const std::map<char, Glyph> font = {
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
        {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
        {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
        {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
        {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
        {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
        {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
        {'g', {".....", ".....", ".####", "#...#", ".####", "....#", ".###."}},
        {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
        {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
        {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
        {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
        {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
        {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
        {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
        {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    };
    return font;
}

}  // namespace

void Canvas::Plot(int x, int y, std::uint8_t colour) {
    // The bounds are checked before the colour, so an out-of-surface pixel is reported even when
    // its colour is also invalid.
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) {
        throw SourceError("the picture draws at (" + std::to_string(x) + ", " + std::to_string(y) +
                          "), outside its " + std::to_string(image_.width) + " x " +
                          std::to_string(image_.height) + " pixels");
    }
    if (colour > 15) throw SourceError("colour " + std::to_string(colour) + " is not in the 16-colour palette");
    image_.At(x, y) = colour;
}

// The corners are inclusive, so a one-pixel line has x0 == x1 or y0 == y1. When x1 < x0 or y1 < y0
// nothing is drawn.
void Canvas::Fill(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) Plot(x, y, colour);
    }
}

void Canvas::Dither(int x0, int y0, int x1, int y1, std::uint8_t a, std::uint8_t b) {
    for (int y = y0; y <= y1; ++y) {
        // Parity uses surface coordinates rather than the rectangle's own, so two dithered
        // rectangles placed side by side continue one unbroken checkerboard.
        for (int x = x0; x <= x1; ++x) Plot(x, y, (x + y) % 2 == 0 ? a : b);
    }
}

void Canvas::Frame(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    // Top, bottom, left and right edges are drawn as one-pixel fills; each corner is painted twice
    // with the same colour.
    Fill(x0, y0, x1, y0, colour);
    Fill(x0, y1, x1, y1, colour);
    Fill(x0, y0, x0, y1, colour);
    Fill(x1, y0, x1, y1, colour);
}

void Canvas::Text(int x, int y, int scale, std::uint8_t colour, std::string_view text) {
    Text(x, y, scale, scale, colour, text);
}

void Canvas::Text(int x, int y, int scaleX, int scaleY, std::uint8_t colour, std::string_view text) {
    for (char c : text) {
        const auto found = Font().find(c);
        // The lookup happens per character, so the characters before a missing one are already
        // drawn when this throws.
        if (found == Font().end()) {
            throw SourceError("the picture's font has no glyph for '" + std::string(1, c) + "'");
        }
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                if (found->second[static_cast<std::size_t>(row)][col] != '#') continue;
                // Font cell (col, row) becomes the block starting at x + col * scaleX. For
                // example, with scaleX = 2 and x = 10, column 3 fills x 16..17.
                Fill(x + col * scaleX, y + row * scaleY, x + col * scaleX + scaleX - 1, y + row * scaleY + scaleY - 1,
                     colour);
            }
        }
        // Moves by the glyph width plus the gap, times the horizontal scale: 12 pixels per
        // character at scale 2.
        x += kAdvance * scaleX;
    }
}

int Canvas::TextWidth(std::string_view text, int scale) {
    // The final character's trailing gap is not counted. For example, "OK" at scale 2 is (2 * 6 -
    // 1) * 2 = 22 pixels. Empty text returns 0 instead of the -scale the formula would give. This
    // assumes a uniform scale, so it does not fit the two-scale Text.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * kAdvance - 1) * scale;
}

int Canvas::TextHeight(int scale) { return kGlyphHeight * scale; }

void Canvas::CentredText(int y, int scale, std::uint8_t colour, std::string_view text) {
    // Integer division rounds the left margin down. For example, "OK" at scale 2 on a 300-pixel
    // surface starts at (300 - 22) / 2 = 139. Text wider than the surface starts at a negative x,
    // and Plot throws.
    Text((Width() - TextWidth(text, scale)) / 2, y, scale, colour, text);
}

}  // namespace qx::resgen
