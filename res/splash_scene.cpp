// The start picture: the router seen from the front, on black, its row of lamps lit and
// its cable leaving to the right, with the title "QX210-NODE", the version "Ver.1.02" and
// a rights line beneath. Compiled into the host generator only.
//
// A terminal shows the picture in samples of 4 x 8 pixels, two by two to a character
// cell, each sample in the colour most of its pixels have and each cell in at most two
// colours. So what must read there is laid out on that grid: the title and the version
// in the 5 x 7 font with one sample to a font pixel, the router's faces, lamps and cable
// in whole samples, every glyph and lamp starting on a cell's left column, no cell with
// three colours. Finer detail (shadows, glints, lamp labels, the rights line) covers less
// than half of any sample, so it shows only at full size.
#include "tools/resgen/canvas.h"

namespace qx::resgen {

namespace {

constexpr int kSampleWidth = 4;
constexpr int kSampleHeight = 8;

// Fills whole samples: columns [column, column + columns), rows [row, row + rows).
void Samples(Canvas& c, int column, int row, int columns, int rows, std::uint8_t colour) {
    c.Fill(column * kSampleWidth, row * kSampleHeight, (column + columns) * kSampleWidth - 1,
           (row + rows) * kSampleHeight - 1, colour);
}

// The router, in sample rows 0 to 4: top face (row 0), front (rows 1 to 3) with the
// lamp panel in row 2, the side in shadow on the right, the base strip and feet (row 4).
constexpr int kFrontLeft = 10, kFrontColumns = 54;  // columns 10..63
constexpr int kSideColumns = 2;                     // columns 64..65
constexpr int kPanelLeft = 12, kPanelColumns = 50;  // columns 12..61, row 2
constexpr int kLampRow = 2;

void DrawBody(Canvas& c) {
    const int side = kFrontLeft + kFrontColumns;
    Samples(c, kFrontLeft + 2, 0, kFrontColumns, 1, kWhite);  // top face, slanting back
    c.Fill((kFrontLeft + 2) * kSampleWidth, kSampleHeight - 1, (side + kSideColumns) * kSampleWidth - 1,
           kSampleHeight - 1, kSilver);  // its front edge
    Samples(c, kFrontLeft, 1, kFrontColumns, 3, kSilver);  // front
    c.Fill(kFrontLeft * kSampleWidth, kSampleHeight, side * kSampleWidth - 1, kSampleHeight, kWhite);  // lit edge
    Samples(c, side, 1, kSideColumns, 3, kGrey);  // side
    // Base strip, five pixels of its sample row, and feet a whole row high.
    c.Fill((kFrontLeft + 1) * kSampleWidth, 4 * kSampleHeight, (side - 1) * kSampleWidth - 1,
           4 * kSampleHeight + 4, kGrey);
    Samples(c, kFrontLeft + 4, 4, 4, 1, kGrey);
    Samples(c, side - 8, 4, 4, 1, kGrey);
}

void DrawPanel(Canvas& c) {
    Samples(c, kPanelLeft, kLampRow, kPanelColumns, 1, kBlack);
    struct Lamp {
        const char* label;
        std::uint8_t lit;
    };
    constexpr Lamp kLamps[] = {
        {"PWR", kLime}, {"B1", kYellow}, {"B2", kYellow}, {"LAN", kLime}, {"ALM", kRed}, {"DL", kCyan},
    };
    constexpr int kFirstLamp = 16, kLampStep = 8, kLampColumns = 2;  // even: a lamp fills half a cell
    int column = kFirstLamp;
    for (const Lamp& lamp : kLamps) {
        Samples(c, column, kLampRow, kLampColumns, 1, lamp.lit);
        const int x = column * kSampleWidth;
        const int y = kLampRow * kSampleHeight;
        c.Fill(x + 1, y + 1, x + 2, y + 1, kWhite);  // glint
        // The label under the lamp, in black on the front: under half of any sample.
        const int lampWidth = kLampColumns * kSampleWidth;
        c.Text(x + (lampWidth - Canvas::TextWidth(lamp.label, 1)) / 2, y + kSampleHeight + 1, 1, kBlack,
               lamp.label);
        column += kLampStep;
    }
}

// The ISDN line leaving the router's side towards the right edge: a plug of two
// samples, then the cable, five pixels of its sample row high.
void DrawCable(Canvas& c) {
    const int plug = kFrontLeft + kFrontColumns + kSideColumns;
    Samples(c, plug, kLampRow, 2, 1, kSilver);
    const int y = kLampRow * kSampleHeight + 2;
    c.Fill((plug + 2) * kSampleWidth, y, c.Width() - 1, y + 4, kCyan);
}

// Text of one sample to a font pixel, with a one-pixel shadow to the lower right.
void SampleText(Canvas& c, int column, int row, std::uint8_t colour, std::uint8_t shadow, std::string_view text) {
    const int x = column * kSampleWidth;
    const int y = row * kSampleHeight;
    c.Text(x + 1, y + 1, kSampleWidth, kSampleHeight, shadow, text);
    c.Text(x, y, kSampleWidth, kSampleHeight, colour, text);
}

// Columns of a text in samples, and the column that centres it on the picture.
int SampleColumns(std::string_view text) { return Canvas::TextWidth(text, 1); }
int CentredColumn(const Canvas& c, std::string_view text) {
    const int column = (c.Width() / kSampleWidth - SampleColumns(text)) / 2;
    return column - column % 2;  // a glyph starts on a cell's left column
}

}  // namespace

void DrawSplashScene(Canvas& c) {
    DrawBody(c);
    DrawPanel(c);
    DrawCable(c);
    constexpr std::string_view kTitle = "QX210-NODE";
    constexpr std::string_view kVersion = "Ver.1.02";
    SampleText(c, CentredColumn(c, kTitle), 6, kWhite, kGrey, kTitle);      // sample rows 6..12
    SampleText(c, CentredColumn(c, kVersion), 14, kYellow, kOlive, kVersion);  // rows 14..20
    // The rights line along the bottom, in the last sample row and the three pixel
    // rows below it: fine print that only the full-size picture shows.
    c.CentredText(c.Height() - Canvas::TextHeight(1), 1, kGrey, "(C) The QX210-NODE maker. All rights reserved.");
}

}  // namespace qx::resgen
