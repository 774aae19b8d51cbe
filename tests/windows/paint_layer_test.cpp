// What reaches the screen: fills in eighths of a cell, pictures in half blocks, icons,
// wide characters at edges, small terminals, and message boxes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/dialog_harness.h"
#include "platform/windows/controls.h"
#include "platform/windows/dialog.h"
#include "platform/windows/image.h"
#include "platform/windows/message_box.h"
#include "tests/windows/fixtures.h"

namespace qx {
namespace {

using namespace testing_fixtures;

// ---- fills ----

class FillDlg : public CDialog {
public:
    // The fill width is in pixels from the area's left edge, from 0 (nothing) to 64 (all eight
    // cells).
    explicit FillDlg(int fill) : CDialog(Template()), fill_(fill) {}
    static DialogTemplate Template() {
        DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
        t.cx = 100;
        t.cy = 50;
        return t;
    }
    // Screen rectangle recorded while painting, so the test can turn the window's position into
    // screen cells.
    CRect window;

protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CDialog::GetMessageMap(), {MapPaint(&FillDlg::OnPaint)}};
        return &map;
    }

private:
    void OnPaint() {
        // Pixels from the window's top-left corner: the area starts at cell 3, row 4.
        CWindowDC dc(this);
        // The whole area is painted white first, so any part the highlight does not cover reads as
        // White blank cells.
        CBrush white(RGB(255, 255, 255));
        CBrush highlight(GetSysColor(COLOR_HIGHLIGHT));
        // 24 pixels is cell 3 and 64 is row 4, so the 64-by-16-pixel area is one row of 8 cells of
        // 8 by 16 pixels.
        CRect area(24, 64, 24 + 64, 80);
        dc.FillRect(&area, &white);
        CRect part(24, 64, 24 + fill_, 80);
        // With a zero fill the part rectangle is empty, so only the white ground is drawn.
        if (fill_ > 0) dc.FillRect(&part, &highlight);
        Default();
        GetWindowRect(&window);
    }
    int fill_;
};

// Each case gives a fill width in pixels across a 64-pixel area, which is 8 cells. The rule being
// checked is that fill / 8 cells are solid Navy and the next cell shows a left block of fill % 8
// eighths. For example, 11 gives 1 full cell and a three-eighths block '▍', and 36 gives 4 cells
// and a half block '▌'. Widths of 0, 8 and 64 divide evenly, so no partial glyph appears.
TEST(PaintTest, FillEndsInEighthsOfACell) {
    struct Case {
        int fill;
        int fullCells;
        char32_t partial;  // 0: none
    };
    const std::vector<Case> cases = {
        {0, 0, 0}, {1, 0, U'▏'}, {8, 1, 0}, {11, 1, U'▍'}, {36, 4, U'▌'}, {63, 7, U'▉'}, {64, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        DialogHarness h;
        FillDlg dlg(c.fill);
        std::vector<Cell> row;
        // This runs once the dialog is on screen, before the scripted Escape ends it. It reads the
        // eight cells of the area from the rectangle saved in OnPaint.
        h.Input().Then([&] {
            // Converts the window's pixel origin to a cell column, then steps 3 cells in to reach
            // the area's first cell.
            const int x0 = dlg.window.left / kCellWidthPx + 3;
            const int y = dlg.window.top / kCellHeightPx + 4;
            for (int i = 0; i < 8; ++i) row.push_back(h.Screen().At(x0 + i, y));
        });
        h.Input().Press(Key::Escape);
        dlg.DoModal();
        ASSERT_EQ(row.size(), 8u);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            // Cells before fullCells must be solid, the one at fullCells holds the partial glyph
            // if there is one, and every later cell must be blank white.
            const Cell& cell = row[static_cast<std::size_t>(i)];
            if (i < c.fullCells) {
                EXPECT_EQ(cell.bg, Color::Navy);
            } else if (i == c.fullCells && c.partial) {
                EXPECT_EQ(cell.ch, c.partial);
                EXPECT_EQ(cell.fg, Color::Navy);
                EXPECT_EQ(cell.bg, Color::White);
            } else {
                EXPECT_EQ(cell.ch, U' ');
                EXPECT_EQ(cell.bg, Color::White);
            }
        }
    }
}

// A bar drawn over a frame control from the window rectangles, repainted at once
// between posted slices of work: the loop never goes idle meanwhile, so only the
// immediate update can show it.
constexpr UINT WM_SLICE = WM_USER + 6;

class BarDlg : public CDialog {
public:
    // erase is passed straight to InvalidateRect, so the test runs the same bar with and without a
    // background erase.
    explicit BarDlg(BOOL erase) : CDialog(Template()), erase_(erase) {}
    static DialogTemplate Template() {
        DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
        t.cx = 188;
        t.cy = 59;
        t.items = {Item(ControlClass::Static, 1005, "status", SS_LEFT, 15, 7, 173, 21),
                   Item(ControlClass::Static, 1002, "", SS_BLACKFRAME | SS_SUNKEN, 9, 30, 173, 11)};
        return t;
    }
    // The first slice is only posted here. Each later slice is posted by the one before it, so
    // exactly one WM_SLICE is queued at any time.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_bar.SubclassDlgItem(1002, this);
        PostMessage(WM_SLICE);
        return TRUE;
    }
    // Row characters: '|' is a frame line, '#' a solid Navy cell, '>' a partial left block, '.' a
    // white blank, and '?' anything else.
    std::vector<std::string> rows;  // the bar's row as presented after each slice
    // Cell coordinates of the bar, computed in OnPaint. They are only valid after the first paint,
    // which UpdateWindow in OnSlice forces before they are read.
    int barRow = 0, barLeft = 0, barRight = 0;

protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CDialog::GetMessageMap(),
                                    {MapPaint(&BarDlg::OnPaint), MapMessage(WM_SLICE, &BarDlg::OnSlice)}};
        return &map;
    }

private:
    // Each slice counts itself, repaints synchronously and then snapshots the bar's row from the
    // headless screen. Because the next slice is already posted, the message loop never idles in
    // between.
    LRESULT OnSlice(WPARAM, LPARAM) {
        sent_ += 1;
        InvalidateRect(nullptr, erase_);
        // UpdateWindow paints right away. Without it, the invalidation would wait for an idle
        // moment that never comes while slices keep arriving.
        UpdateWindow();
        const ScreenBuffer& screen = static_cast<HeadlessBackend*>(CurrentBackend())->Screen();
        std::string row;
        for (int x = barLeft; x < barRight; ++x) {
            const Cell& c = screen.At(x, barRow);
            if ((c.ch == U'▕' || c.ch == U'▏') && c.bg == Color::Silver) row += '|';  // the frame's lines
            else if (c.bg == Color::Navy) row += '#';
            else if (c.ch == U' ' && c.bg == Color::White) row += '.';
            else row += c.ch > 0x2588 && c.ch < 0x2590 ? '>' : '?';
        }
        rows.push_back(row);
        // After the fourth slice the dialog closes with IDOK, so four rows are recorded for fills
        // of 1/4, 2/4, 3/4 and 4/4.
        if (sent_ < 4) PostMessage(WM_SLICE);
        else EndDialog(IDOK);
        return 0;
    }
    void OnPaint() {
        CDC* dc = GetWindowDC();
        CRect window, bar;
        GetWindowRect(&window);
        m_bar.GetWindowRect(&bar);
        // Moves the frame control's screen rectangle into window-relative coordinates, which is
        // what the window DC draws in.
        bar.OffsetRect(-window.left, -window.top);
        // Shrinks by one pixel on each side so the fill stays inside the frame's lines.
        bar.DeflateRect(1, 1);
        CBrush white;
        white.CreateSolidBrush(RGB(255, 255, 255));
        dc->FillRect(&bar, &white);
        CRect fill = bar;
        // Multiplies before dividing so the quarter steps are exact; long keeps the product in
        // range. With the 344-pixel interior, one slice gives 86 pixels and two give 172.
        fill.right = fill.left + static_cast<int>(static_cast<long>(bar.Width()) * sent_ / 4);
        CBrush highlight;
        highlight.CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        if (fill.Width() > 0) dc->FillRect(&fill, &highlight);
        Default();
        white.DeleteObject();
        highlight.DeleteObject();
        ReleaseDC(dc);
        // Adds half a cell before dividing, so the pixel position rounds to the nearest 16-pixel
        // row.
        barRow = (window.top + bar.top + 8) / 16;
        // Rounds the bar's left edge to the nearest 8-pixel column, which here is the cell that
        // holds the frame's left line.
        barLeft = (window.left + bar.left + 4) / 8;
        // Rounded right edge plus one, an exclusive end, so the scan also includes the cell with
        // the frame's right line.
        barRight = (window.left + bar.right + 4) / 8 + 1;
    }
    CStatic m_bar;
    BOOL erase_;
    int sent_ = 0;
};

TEST(PaintTest, BarRepaintedBetweenPostedSlicesGrowsWithOrWithoutErasing) {
    for (BOOL erase : {FALSE, TRUE}) {
        SCOPED_TRACE(erase);
        DialogHarness h;
        BarDlg dlg(erase);
        // No input is scripted: the posted slices alone end the dialog with IDOK.
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ASSERT_EQ(dlg.rows.size(), 4u);
        // Interior: pixels 27 to 371 of the window, so its first cell starts at pixel 24
        // and its last one would be three eighths white: the frame's lines close both
        // ends instead. A quarter ends one pixel into a cell.
        EXPECT_EQ(dlg.rows[0], "|" + std::string(10, '#') + ">" + std::string(31, '.') + "|");
        // Half is 172 pixels, ending at pixel 199. That gives 20 full cells and a seven-pixel cell
        // shown as '>', then 21 white cells.
        EXPECT_EQ(dlg.rows[1], "|" + std::string(20, '#') + ">" + std::string(21, '.') + "|");
        EXPECT_EQ(dlg.rows[3], "|" + std::string(42, '#') + "|");
        // Only checks that the empty input script was used up.
        EXPECT_TRUE(h.Input().ScriptDone());
    }
}

// ---- pictures ----

// A packed 4-bit bitmap (or icon image) with the VGA palette, stored bottom-up.
std::vector<std::byte> Dib4(int w, int h, const std::function<int(int, int)>& index,
                            const std::function<bool(int, int)>& transparent = nullptr) {
    // Sixteen RGB entries, written to the file as blue, green, red and a zero byte each.
    static const BYTE kRgb[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                     {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // Passing a mask function makes this an icon image: height doubled and an AND mask appended
    // after the colour rows.
    const bool icon = transparent != nullptr;
    std::vector<std::byte> b;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<std::byte>(v & 0xFF));
        b.push_back(static_cast<std::byte>(v >> 8));
    };
    // A 40-byte info header: size, width, height, one plane and 4 bits per pixel. The six zeros
    // are compression, image size, two resolutions and two colour counts.
    u32(40);
    u32(static_cast<std::uint32_t>(w));
    // An icon's header height counts both the colour rows and the mask rows, so it is twice the
    // picture's height.
    u32(static_cast<std::uint32_t>(icon ? 2 * h : h));
    u16(1);
    u16(4);
    for (int i = 0; i < 6; ++i) u32(0);
    for (const auto& c : kRgb) {
        b.push_back(static_cast<std::byte>(c[2]));
        b.push_back(static_cast<std::byte>(c[1]));
        b.push_back(static_cast<std::byte>(c[0]));
        b.push_back(std::byte{0});
    }
    // Rows are padded to whole 32-bit words. With w = 3 that is 12 bits, padded to 4 bytes; with w
    // = 48 it is 192 bits, or 24 bytes.
    const int rowBytes = ((w * 4 + 31) / 32) * 4;
    // Rows are written from the bottom up, which is what a positive height means.
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::byte> row(static_cast<std::size_t>(rowBytes));
        for (int x = 0; x < w; ++x) {
            const int v = index(x, y) & 15;
            // Two pixels per byte, with the even x in the high nibble.
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::byte>(x % 2 == 0 ? v << 4 : v);
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    if (icon) {
        // The mask has one bit per pixel, also padded to words. A 16-pixel row takes 4 bytes.
        const int maskBytes = ((w + 31) / 32) * 4;
        for (int y = h - 1; y >= 0; --y) {
            std::vector<std::byte> row(static_cast<std::size_t>(maskBytes));
            for (int x = 0; x < w; ++x) {
                // The most significant bit is the leftmost pixel, and a set bit marks the pixel
                // transparent.
                if (transparent(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::byte>(0x80 >> (x % 8));
            }
            b.insert(b.end(), row.begin(), row.end());
        }
    }
    return b;
}

// 48 x 64: red over blue, then a black-and-white checker and yellow over lime.
int PictureIndex(int x, int y) {
    // Each band is 8 pixel rows, which is half a 16-pixel cell. So the first cell row pairs the
    // top two bands as the upper and lower halves.
    if (y < 8) return 9;
    if (y < 16) return 12;
    // In the left 8 columns the indices alternate with x + y, making the checker; right of them
    // the band is a single colour.
    if (y < 24) return x < 8 ? ((x + y) % 2 ? 15 : 0) : 11;
    if (y < 32) return 10;
    return 15;
}

class SplashLike : public CDialog {
public:
    SplashLike() : CDialog(Template()) {}
    static DialogTemplate Template() {
        DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE | DS_MODALFRAME;
        t.cx = 145;
        t.cy = 81;
        t.items = {Item(ControlClass::Button, IDOK, "", BS_OWNERDRAW, 0, 0, 145, 81)};
        return t;
    }
    // The window is sized to the picture plus its frame. The button is shrunk to the bitmap, then
    // CalcWindowRect grows that client rectangle to a window rectangle before the resize and
    // centring.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_picture.SubclassDlgItem(IDOK, this);
        loaded = m_picture.LoadBitmaps("PIC");
        m_picture.SizeToContent();
        CRect r;
        m_picture.GetWindowRect(&r);
        CalcWindowRect(&r);
        SetWindowPos(nullptr, 0, 0, r.Width(), r.Height(), SWP_NOZORDER);
        CenterWindow();
        // Saved after centring, so the test's Then callback finds the final position.
        GetWindowRect(&window);
        return TRUE;
    }
    CBitmapButton m_picture;
    BOOL loaded = FALSE;
    CRect window;
};

TEST(PaintTest, BitmapButtonShowsItsWholePictureInsideTheFrame) {
    DialogHarness h;
    h.Resources().Add(RT_BITMAP, "PIC", Dib4(48, 64, PictureIndex));
    SplashLike dlg;
    std::vector<Cell> column;  // the client area's first column, and the frame below it
    h.Input().Then([&] {
        // One cell in from the window's corner is the first cell of the client area, inside the
        // frame.
        const int x0 = dlg.window.left / kCellWidthPx + 1;
        const int y0 = dlg.window.top / kCellHeightPx + 1;
        for (int y = 0; y < 5; ++y) column.push_back(h.Screen().At(x0, y0 + y));
        // The picture covers cells 0 to 5 across (48 pixels) and rows 0 to 3 down (64 pixels).
        // Clicking its last cell presses the IDOK button, which ends DoModal.
        h.Input().Click(x0 + 5, y0 + 3);  // the picture's last cell
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.loaded);
    // One cell of frame on each side of the 48 by 64 picture.
    EXPECT_EQ(dlg.window.Width(), 48 + 2 * kCellWidthPx);
    EXPECT_EQ(dlg.window.Height(), 64 + 2 * kCellHeightPx);
    ASSERT_EQ(column.size(), 5u);
    // The first cell row is pixel rows 0 to 15, where the upper half is red and the lower half
    // blue, so it shows '▀' in red on blue.
    EXPECT_EQ(column[0], (Cell{U'▀', Color::Red, Color::Blue}));
    EXPECT_EQ(column[3], (Cell{U'█', Color::White, Color::White}));  // the picture's last row
    EXPECT_EQ(column[4].ch, U'─');
}

// One cell of a picture, by what the screen can show.
struct PictureCase {
    const char* name;
    int width, height;
    // Row-major samples for each pixel of a picture.
    std::function<std::optional<COLORREF>(int, int)> pixel;  // nullopt: transparent
    ScreenCapabilities screen;
    std::optional<Cell> cell;
};

// Builds a picture from a per-pixel function. Transparent pixels are stored as black with their
// opaque flag at 0, so the flags alone decide transparency.
Image Picture(int width, int height, const std::function<std::optional<COLORREF>(int, int)>& pixel) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::optional<COLORREF> c = pixel(x, y);
            image.pixels.push_back(c.value_or(RGB(0, 0, 0)));
            image.opaque.push_back(c ? 1 : 0);
        }
    }
    return image;
}

TEST(PaintTest, PictureCellsShowWhatTheScreenCan) {
    constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kNavy = RGB(0, 0, 128);
    constexpr COLORREF kYellow = RGB(255, 255, 0), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);
    // The quadrants of a cell: upper left, upper right, lower left, lower right.
    const auto quadrants = [](std::optional<COLORREF> ul, std::optional<COLORREF> ur, std::optional<COLORREF> ll,
                              std::optional<COLORREF> lr) {
        // A cell is 8 by 16 pixels, split at x = 4 and y = 8 into its four quadrants.
        return [=](int x, int y) { return y < 8 ? (x < 4 ? ul : ur) : (x < 4 ? ll : lr); };
    };
    constexpr ScreenCapabilities kQuadrants{ColorDepth::Sixteen, true};
    constexpr ScreenCapabilities kHalves{ColorDepth::Sixteen, false};
    constexpr ScreenCapabilities kMono{ColorDepth::Mono, true};
    const PictureCase cases[] = {
        {"two colours in quadrants", 8, 16, quadrants(kRed, kBlue, kBlue, kBlue), kQuadrants,
         Cell{U'▘', Color::Red, Color::Blue}},
        {"the bright colour in front, where 8 colours keep brightness", 8, 16, quadrants(kNavy, kYellow, kYellow, kYellow),
         kQuadrants, Cell{U'▟', Color::Yellow, Color::Navy}},
        {"three colours: the nearest two", 8, 16, quadrants(kRed, kRed, kBlue, kNavy), kQuadrants,
         Cell{U'▀', Color::Red, Color::Blue}},
        {"one colour", 8, 16, quadrants(kRed, kRed, kRed, kRed), kQuadrants, Cell{U'█', Color::Red, Color::Red}},
        {"a thin outline does not change a sample's colour", 8, 16,
         [](int x, int y) { return x == 0 ? kBlack : y < 8 ? kWhite : kBlue; }, kQuadrants,
         Cell{U'▀', Color::White, Color::Blue}},
        {"half blocks: the colour most of each half has", 8, 16,
         [](int x, int y) { return y < 8 ? (x < 3 ? kRed : kBlue) : kYellow; }, kHalves,
         Cell{U'▀', Color::Blue, Color::Yellow}},
        {"transparent quadrants show the cell's colour", 8, 16, quadrants(std::nullopt, kRed, std::nullopt, kRed),
         kQuadrants, Cell{U'▐', Color::Red, Color::Silver}},
        {"nothing opaque leaves the cell alone", 8, 16, quadrants(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
         kQuadrants, std::nullopt},
        {"past the picture's right edge its last column repeats", 4, 16, [](int, int y) { return y < 8 ? kRed : kBlue; },
         kQuadrants, Cell{U'▀', Color::Red, Color::Blue}},
        {"mono on a dark ground: light is ink", 8, 16, quadrants(kBlack, kWhite, kYellow, kNavy), kMono,
         Cell{U'▞', Color::White, Color::Black}},
        {"mono on a light ground: dark is ink", 8, 16, quadrants(std::nullopt, kBlue, kWhite, kRed), kMono,
         Cell{U'▐', Color::White, Color::Black}},
    };
    for (const PictureCase& c : cases) {
        // Each case decodes one cell against a Silver cell colour. A nullopt result means the cell
        // is left as it was.
        EXPECT_EQ(PictureCell(Picture(c.width, c.height, c.pixel), 0, 0, 0, 0, Color::Silver, c.screen), c.cell) << c.name;
    }
}

TEST(PaintTest, MissingOrDamagedBitmapDrawsNothingAndDoesNotCrash) {
    DialogHarness h;
    std::vector<std::byte> damaged = Dib4(48, 64, PictureIndex);
    // Dropping the last byte truncates the pixel data, so LoadBitmaps must fail without bringing
    // the dialog down.
    damaged.pop_back();
    h.Resources().Add(RT_BITMAP, "PIC", std::move(damaged));
    // Enter presses the default IDOK button, so DoModal still returns IDOK with no picture loaded.
    h.Input().Press(Key::Enter);
    SplashLike dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.loaded);
}

TEST(ImageTest, DecoderRefusesWhatItCannotDrawAndReadsBothRowOrders) {
    // Indices 0 to 5, with row y = 1 holding 3, 4 and 5. Dib4 stores that row first, because it
    // writes bottom-up.
    const std::vector<std::byte> good = Dib4(3, 2, [](int x, int y) { return y * 3 + x; });
    ASSERT_TRUE(DecodeDib(good).has_value());
    EXPECT_EQ(DecodeDib(good)->At(2, 1), RGB(128, 0, 128));  // index 5, second row from the top
    auto patched = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::byte> b = good;
        b[at] = static_cast<std::byte>(value);
        return b;
    };
    // Byte offsets into Dib4's header are: width at 4 to 7, height at 8 to 11, bits per pixel at
    // 14 and compression at 16.
    EXPECT_FALSE(DecodeDib(std::span(good).first(good.size() - 1)).has_value());  // truncated
    EXPECT_FALSE(DecodeDib(patched(14, 24)).has_value());                        // 24 bits per pixel
    EXPECT_FALSE(DecodeDib(patched(16, 1)).has_value());                         // compressed
    EXPECT_FALSE(DecodeDib(patched(4, 0)).has_value());                          // no width
    // Setting the top byte of the width makes it at least 0x7F000000 pixels.
    EXPECT_FALSE(DecodeDib(patched(7, 0x7F)).has_value());                       // absurd width
    // A negative height stores the rows top-down.
    std::vector<std::byte> topDown = good;
    const std::uint32_t minus2 = static_cast<std::uint32_t>(-2);
    // Writes -2 as a little-endian height. The rows stay where they are, but are now read
    // top-down.
    for (int i = 0; i < 4; ++i) topDown[8 + static_cast<std::size_t>(i)] = static_cast<std::byte>((minus2 >> (8 * i)) & 0xFF);
    ASSERT_TRUE(DecodeDib(topDown).has_value());
    // Reading top-down, the row stored first (indices 3 to 5) becomes row 0, so index 5 moves to
    // the top and row 1 holds the stored second row.
    EXPECT_EQ(DecodeDib(topDown)->At(2, 0), RGB(128, 0, 128));  // the stored first row on top
    EXPECT_EQ(DecodeDib(topDown)->At(2, 1), RGB(0, 128, 0));
}

TEST(PaintTest, IconPrefersSixteenColoursAndKeepsItsTransparentPixels) {
    DialogHarness h;
    // Group icon: a 32 x 32 two-colour image (id 1) and a 16 x 16 sixteen-colour one (id 2).
    std::vector<std::byte> group = {std::byte{0}, std::byte{0}, std::byte{1}, std::byte{0}, std::byte{2},
                                    std::byte{0}};
    for (int id : {1, 2}) {
        std::vector<std::byte> entry(14);
        // Each 14-byte directory entry is all zeros except the resource id, held in its last two
        // bytes.
        entry[12] = static_cast<std::byte>(id);
        group.insert(group.end(), entry.begin(), entry.end());
    }
    h.Resources().Add(RT_GROUP_ICON, 104, group);
    std::vector<std::byte> mono = Dib4(32, 32, [](int, int) { return 12; }, [](int, int) { return false; });
    mono[14] = std::byte{1};  // claims one bit per pixel: more than the bytes hold, so refused
    h.Resources().Add(RT_ICON, 1, mono);
    // A 16-by-16 image in index 9 whose left 8 pixels are masked. On screen that is two cells: one
    // transparent and one solid.
    h.Resources().Add(RT_ICON, 2, Dib4(16, 16, [](int, int) { return 9; }, [](int x, int) { return x < 8; }));

    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
    t.cx = 60;
    t.cy = 40;
    DialogItemTemplate icon = Item(ControlClass::Static, IDC_STATIC, "", SS_ICON, 4, 8, 18, 20);
    icon.textOrdinal = 104;
    t.items = {icon};
    std::vector<Cell> cells;
    // Cells 2 and 3 of row 2 are the icon's two columns, left and right.
    h.Input().Then([&] { cells = {h.Screen().At(2, 2), h.Screen().At(3, 2)}; }).Press(Key::Escape);
    CDialog dlg(t);
    dlg.DoModal();
    ASSERT_EQ(cells.size(), 2u);
    // The transparent half leaves the dialog's Silver ground showing, with nothing drawn.
    EXPECT_EQ(cells[0], (Cell{U' ', Color::Black, Color::Silver}));  // transparent half: background
    EXPECT_EQ(cells[1], (Cell{U'█', Color::Red, Color::Red}));
    EXPECT_FALSE(LoadIconImage(105).has_value());  // no such icon: nothing to draw
}

// ---- text at edges, small terminals ----

TEST(PaintTest, WideCharacterThatDoesNotFitIsNotCutInHalf) {
    DialogHarness h;
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | DS_MODALFRAME;
    t.cx = 60;
    t.cy = 40;
    // Sjis converts the UTF-8 literals to CP932 bytes, which is the encoding the controls take.
    t.items = {Item(ControlClass::Static, IDC_STATIC, Sjis("ab日本"), SS_LEFT, 4, 0, 20, 8),
               Item(ControlClass::Static, IDC_STATIC, Sjis("日本語テスト"), SS_LEFT, 4, 16, 16, 24)};
    std::string rows;
    // Rows 1, 3 and 4 are joined with '|' so that a single search string cannot span two rows.
    h.Input().Then([&] { rows = h.Screen().RowText(1) + "|" + h.Screen().RowText(3) + "|" + h.Screen().RowText(4); });
    h.Input().Press(Key::Escape);
    CDialog dlg(t);
    dlg.DoModal();
    // '本' does not fit at the end of the first static. It must be replaced by a blank rather than
    // half a character.
    EXPECT_NE(rows.find("ab日 "), std::string::npos) << rows;
    EXPECT_EQ(rows.find("ab日本"), std::string::npos) << rows;
    EXPECT_NE(rows.find("日本"), std::string::npos) << rows;   // wrapped by display width
    EXPECT_NE(rows.find("語テ"), std::string::npos) << rows;
}

// Push buttons are raised faces with a shadow, whatever their labels' widths; the focus,
// the default button and the mnemonic stay marked on every kind of screen.
TEST(PaintTest, ButtonsAreRaisedFacesWithFocusDefaultAndMnemonicMarked) {
    struct Case {
        const char* name;
        ScreenCapabilities screen;
        // An extra attribute the focused face gets on top of bold: reverse video on monochrome
        // screens, none with colour.
        std::uint8_t focusedAttr;   // on the focused face, besides bold
        Color mnemonicFg;           // of "A" on the wide button's focused face
        std::uint8_t mnemonicAttr;  // besides the face's
    };
    const Case cases[] = {
        {"16 colours", {ColorDepth::Sixteen, true, true}, 0, Color::Black, kAttrUnderline},
        {"8 colours, no underline", {ColorDepth::Eight, false, false}, 0, Color::DarkRed, 0},
        {"monochrome", {ColorDepth::Mono, true, true}, kAttrReverse, Color::Black, kAttrUnderline},
        {"monochrome, no underline", {ColorDepth::Mono, true, false}, kAttrReverse, Color::Black, kAttrBold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h;
        h.Input().SetCapabilities(c.screen);
        DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE | DS_MODALFRAME;
        t.cx = 140;
        t.cy = 40;
        // The wide button's label is as wide as the button: cells 3..31 of row 2.
        t.items = {Item(ControlClass::Button, IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 24, 50, 14),
                   Item(ControlClass::Button, 1004, Sjis("QX210-NODEﾀﾞｳﾝﾛｰﾀﾞについて(&A)"), WS_TABSTOP, 7, 8, 115, 14)};
        std::string text;
        ScreenBuffer okFocused, aboutFocused;
        // The first snapshot has OK focused, as the first tab stop and the default button. Tab
        // then moves focus to the wide button for the second snapshot.
        h.Input().Then([&] { okFocused = h.Screen(); }).Press(Key::Tab).Then([&] {
            aboutFocused = h.Screen();
            text = h.ScreenText();
        });
        h.Input().Press(Key::Escape);
        CDialog dlg(t);
        dlg.DoModal();
        // The wide label whole, its face over the shadow's column, the shadow below.
        EXPECT_NE(text.find("QX210-NODEﾀﾞｳﾝﾛｰﾀﾞについて(A)"), std::string::npos) << text;
        // OK (cells 3..14 of row 4, its face 3..13, the shadow at 14 and on row 5): focused
        // and default.
        const Cell& okFace = okFocused.At(3, 4);
        // The ends of the focused face are marked with ► and ◄.
        EXPECT_EQ(okFace.ch, U'►');
        EXPECT_EQ(okFace.bg, Color::Teal);
        EXPECT_EQ(okFocused.At(13, 4).ch, U'◄');
        EXPECT_EQ(okFocused.At(7, 4).ch, U'O');
        EXPECT_EQ(okFocused.At(7, 4).fg, Color::White) << "the default button's label";
        EXPECT_EQ(okFocused.At(7, 4).attr, kAttrBold | c.focusedAttr);
        EXPECT_EQ(okFocused.At(14, 4).ch, U'▄');
        EXPECT_EQ(okFocused.At(14, 5).ch, U'▀');
        EXPECT_EQ(okFocused.At(3, 5).ch, U' ') << "the shadow starts a column in";
        // Focus on the wide button: OK keeps its default label, loses the focus marks.
        EXPECT_EQ(aboutFocused.At(3, 4).ch, U' ');
        EXPECT_EQ(aboutFocused.At(3, 4).bg, Color::DarkGreen);
        EXPECT_EQ(aboutFocused.At(7, 4).attr, kAttrBold);
        const Cell& a = aboutFocused.At(30, 2);  // "A" of "(A)"
        EXPECT_EQ(a.ch, U'A');
        EXPECT_EQ(a.bg, Color::Teal);
        EXPECT_EQ(a.fg, c.mnemonicFg);
        // The mnemonic letter is shown by underline if available, otherwise by bold on monochrome
        // or by colour alone with 8 colours.
        EXPECT_EQ(a.attr, c.focusedAttr | c.mnemonicAttr);
        EXPECT_EQ(aboutFocused.At(31, 3).ch, U'▀');
    }
}

TEST(PaintTest, SmallTerminalShowsAHintAndResizingRecentres) {
    // A 40-by-10 terminal is too small for the form, so the last row carries the enlarge hint.
    DialogHarness h(40, 10);
    std::string lastRow;
    CRect smallRect, bigRect;
    CDialog dlg(FormTemplate());
    // The last row's text is collected here and after the first resize, joined with '|'.
    h.Input().Then([&] { lastRow = h.Screen().RowText(9); });
    h.Input().ResizeTo(100, 30).Then([&] {
        dlg.GetWindowRect(&bigRect);
        lastRow += "|" + h.Screen().RowText(29);
    });
    h.Input().ResizeTo(60, 20).Then([&] { dlg.GetWindowRect(&smallRect); }).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // rfind at position 0 checks that the first row begins with the hint.
    EXPECT_EQ(lastRow.rfind(" window: enlarge it.", 0), 0u) << lastRow;
    EXPECT_EQ(lastRow.find("enlarge", 30), std::string::npos) << "the hint stays after the resize";
    // Both lefts fit a single 400-pixel width centred on 8-pixel columns: (800 - 400) / 2 = 200 on
    // 100 columns and (480 - 400) / 2 = 40 on 60.
    EXPECT_EQ(bigRect.left, 200);
    EXPECT_EQ(smallRect.left, 40);
    EXPECT_EQ(smallRect.top, 48);
}

// ---- message boxes ----

TEST(MessageBoxTest, AnswersByKeyAndMouse) {
    struct Case {
        const char* name;
        UINT style;
        std::function<void(HeadlessBackend&)> script;
        int result;
    };
    // In the Windows message box flags, 49 is OK and Cancel with the exclamation sign and 48 is OK
    // alone. A box with only OK answers IDOK to Escape and to the close box too.
    const std::vector<Case> cases = {
        {"49 Enter", 49, [](HeadlessBackend& in) { in.Press(Key::Enter); }, IDOK},
        {"49 Esc", 49, [](HeadlessBackend& in) { in.Press(Key::Escape); }, IDCANCEL},
        {"49 Tab Enter", 49, [](HeadlessBackend& in) { in.Press(Key::Tab).Press(Key::Enter); }, IDCANCEL},
        {"49 click Cancel", 49, [](HeadlessBackend& in) { in.ClickOn("キャンセル"); }, IDCANCEL},
        {"49 click OK", 49, [](HeadlessBackend& in) { in.ClickOn("OK"); }, IDOK},
        {"49 close box", 49, [](HeadlessBackend& in) { in.ClickOn("[X]"); }, IDCANCEL},
        {"48 Esc", 48, [](HeadlessBackend& in) { in.Press(Key::Escape); }, IDOK},
        {"48 close box", 48, [](HeadlessBackend& in) { in.ClickOn("[X]"); }, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h;
        // The keys are queued before the box opens, and the box reads them as it runs.
        c.script(h.Input());
        EXPECT_EQ(AfxMessageBox(Sjis("続けますか？").c_str(), c.style), c.result);
        ASSERT_EQ(h.MessageBoxes().size(), 1u);
        // The harness also records each box it showed, with the answer it returned.
        EXPECT_EQ(h.MessageBoxes()[0].result, c.result);
    }
}

TEST(MessageBoxTest, ShowsCaptionSignWrappedTextAndButtons) {
    DialogHarness h(60, 20);
    h.Resources().AddString(59151, Sjis("\"%1\"のQX210-NODEにファームウェアをﾀﾞｳﾝﾛｰﾄﾞします。よろしいですか？\n二行目"));
    std::string text;
    Cell sign;
    h.Input().Then([&] {
        text = h.ScreenText();
        // The exclamation sign is found by its '!' glyph so its colours can be checked.
        const auto at = h.Input().Find("!");
        if (at) sign = h.Screen().At(at->first, at->second);
    });
    h.Input().Press(Key::Enter);
    // Shown by string id, the text is displayed as stored: the %1 placeholder stays as it is.
    EXPECT_EQ(AfxMessageBox(59151, 49), IDOK);
    // Only checks that "test" appears somewhere on the screen.
    EXPECT_NE(text.find("test"), std::string::npos);
    EXPECT_NE(text.find("\"%1\""), std::string::npos);  // shown by id: no formatting
    EXPECT_NE(text.find("二行目"), std::string::npos);
    EXPECT_NE(text.find("OK"), std::string::npos);
    EXPECT_NE(text.find("キャンセル"), std::string::npos);
    EXPECT_EQ(sign.bg, Color::Yellow);
    EXPECT_EQ(sign.fg, Color::Black);
    for (int y = 0; y < h.Screen().Rows(); ++y) {
        // Rows are UTF-8, so this allows up to three bytes for each of the 60 columns.
        EXPECT_LE(h.Screen().RowText(y).size(), 60u * 3) << "row " << y;
    }
}

// A box wraps its text for the screen it is on, anew after every resize: opened on a
// narrow screen it widens when the screen grows, and narrows again.
TEST(MessageBoxTest, WrapsAnewWhenTheScreenChangesSize) {
    DialogHarness h(40, 12);
    const std::string text = Sjis("ﾀﾞｳﾝﾛｰﾄﾞは正常に終了しました。本ｱﾌﾟﾘｹｰｼｮﾝを終了したあと、必ずQX210-NODEの電源を入れ直してください。");
    std::vector<int> textRows;  // rows that hold some of the text, after each size
    // Counts the rows holding any of four fragments that occur across the text, which gives the
    // number of lines it wraps to.
    auto count = [&] {
        int rows = 0;
        for (int y = 0; y < h.Screen().Rows(); ++y) {
            const std::string row = h.Screen().RowText(y);
            if (row.find("ﾀﾞｳﾝﾛｰﾄﾞ") != std::string::npos || row.find("ください") != std::string::npos ||
                row.find("電源") != std::string::npos || row.find("終了") != std::string::npos) {
                ++rows;
            }
        }
        textRows.push_back(rows);
    };
    // One count at each size: narrow, wide and narrow again. Enter then answers the OK-only box.
    h.Input().Then(count).ResizeTo(100, 30).Then(count).ResizeTo(40, 12).Then(count).Press(Key::Enter);
    EXPECT_EQ(AfxMessageBox(text.c_str(), 48), IDOK);
    ASSERT_EQ(textRows.size(), 3u);
    EXPECT_GE(textRows[0], 4);
    EXPECT_EQ(textRows[1], 2) << "60 columns wide on the large screen";
    EXPECT_EQ(textRows[2], textRows[0]);
}

// A text taller than the screen scrolls in a view beside a scroll bar; the box, its
// shadow and its buttons stay on the screen and the buttons keep their keys.
TEST(MessageBoxTest, ATextTallerThanTheScreenScrollsAndTheButtonsStay) {
    std::string text = Sjis("これからﾀﾞｳﾝﾛｰﾄﾞするﾌｧｰﾑｳｪｱは、古いﾊﾞｰｼﾞｮﾝです。\n現在のﾌｧｰﾑｳｪｱのﾊﾞｰｼﾞｮﾝ：");
    // Sixty numbered lines make the text far taller than either screen.
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
    text += Sjis("ﾀﾞｳﾝﾛｰﾄﾞするﾌｧｰﾑｳｪｱのﾊﾞｰｼﾞｮﾝ：1.02");
    for (const auto& [columns, rows] : {std::pair{80, 24}, std::pair{40, 12}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        DialogHarness h(columns, rows);
        std::string first, scrolled;
        h.Input().Then([&] { first = h.ScreenText(); });
        // Tab past Cancel into the text; Page Down shows what follows.
        h.Input().Press(Key::Tab).Press(Key::Tab).Press(Key::PageDown).Press(Key::PageDown).Press(Key::PageDown);
        h.Input().Press(Key::PageDown).Press(Key::PageDown).Press(Key::PageDown).Then([&] { scrolled = h.ScreenText(); });
        // BackTab returns focus to Cancel, so Enter answers IDCANCEL even after scrolling.
        h.Input().Press(Key::BackTab).Press(Key::Enter);  // Cancel
        EXPECT_EQ(AfxMessageBox(text.c_str(), 49), IDCANCEL);
        EXPECT_NE(first.find("OK"), std::string::npos) << first;
        EXPECT_NE(first.find("キャンセル"), std::string::npos) << first;
        EXPECT_NE(first.find("これから"), std::string::npos) << first;
        EXPECT_EQ(first.find("line 60"), std::string::npos) << first;
        // "small" would come from a too-small-screen hint. Its absence shows the box itself fits
        // even on 40 by 12.
        EXPECT_EQ(first.find("small"), std::string::npos) << "the box fits: " << first;
        EXPECT_NE(first.find("▼"), std::string::npos) << "a scroll bar";
        EXPECT_NE(scrolled.find("1.02"), std::string::npos) << scrolled;
        EXPECT_NE(scrolled.find("キャンセル"), std::string::npos) << scrolled;
    }
}

TEST(MessageBoxTest, CaptionIsTheProgramFileNameWithoutExtension) {
    // The name is the last path part, less a trailing " (deleted)" and its last extension only. A
    // name that starts with a dot keeps it, and an empty path gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/qx210-downloader", "qx210-downloader"},
        {"/opt/dl/QXDL.EXE", "QXDL"},
        {"/tmp/build/qx210-downloader (deleted)", "qx210-downloader"},  // replaced while running
        {"/home/u/.hidden", ".hidden"},
        {"a.b.c", "a.b"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(AppNameFromPath(path), name) << path;
}

TEST(MessageBoxTest, WithoutABackendNothingIsShownAndNothingIsAnswered) {
    // No DialogHarness is alive here, so the call returns 0 without showing or recording a box.
    EXPECT_EQ(AfxMessageBox("no screen", 49), 0);
}

}  // namespace
}  // namespace qx
