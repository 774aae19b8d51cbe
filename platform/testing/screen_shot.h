// Screens of the headless backend as text that a person can review, and golden files
// of them: a reviewed screen kept beside the test and compared exactly. Setting
// QX_UPDATE_GOLDEN=1 rewrites the files instead (the test is then skipped), after a
// deliberate change that the diff of the files shows for review.
#pragma once

#include <optional>
#include <string>

#include "platform/windows/backend.h"

namespace qx {

// Every row of the screen as UTF-8, trailing blanks removed, each ending in '\n'.
std::string ScreenRows(const ScreenBuffer& screen);

// The quadrants a block character fills with its foreground (bits as QuadrantGlyph
// gives them), or nothing for a character that is not a block (a blank included).
std::optional<unsigned> BlockQuadrants(char32_t ch);

// The cells [left, right) x [top, bottom) as pictures show them: two lines per cell
// row, two characters per cell, one for each quadrant (upper left and right on the
// first line, lower left and right on the second): the palette digit (0-F) of the
// colour the quadrant shows; a blank shows its background. A cell that holds anything
// else (text, a frame) shows as two blanks.
std::string PictureSamples(const ScreenBuffer& screen, int left, int top, int right, int bottom);

// Compares `actual` with the golden file `path`, or rewrites the file (see above).
void ExpectGolden(const std::string& path, const std::string& actual);

}  // namespace qx
