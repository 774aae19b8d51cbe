// The pictures the program carries (the splash picture and the About dialog's icon) as
// the window layer reduces them to character cells for each kind of screen: quadrant
// blocks in colour, half blocks in colour (the Linux console's font), and monochrome.
// Compared with reviewed renderings in tests/res/golden/ (see platform/testing/
// screen_shot.h); the dialogs that show them have golden screens in tests/ui/golden/.
#include <gtest/gtest.h>

#include "platform/system/resources.h"
#include "platform/testing/screen_shot.h"
#include "platform/windows/gdi.h"
#include "platform/windows/image.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"

namespace qx {
namespace {

// `image` reduced to the cells its size rounds to, on a dialog's silver face.
std::string Rendering(const Image& image, ScreenCapabilities screen) {
    const int columns = (image.width + kCellWidthPx / 2) / kCellWidthPx;
    const int rows = (image.height + kCellHeightPx / 2) / kCellHeightPx;
    ScreenBuffer cells(columns, rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            cells.At(x, y) = PictureCell(image, 0, 0, x, y, Color::Silver, screen)
                                 .value_or(Cell{U' ', Color::Black, Color::Silver, kAttrNone});
        }
    }
    return PictureSamples(cells, 0, 0, columns, rows);
}

std::string Renderings(const Image& image) {
    return "quadrants, 16 colours:\n" + Rendering(image, {ColorDepth::Sixteen, true}) +
           "\nhalf blocks, 16 colours:\n" + Rendering(image, {ColorDepth::Sixteen, false}) +
           "\nquadrants, monochrome:\n" + Rendering(image, {ColorDepth::Mono, true});
}

class PictureGoldenTest : public ::testing::Test {
protected:
    ScopedResourceDirectory resources_{ProgramResources()};
};

TEST_F(PictureGoldenTest, SplashPicture) {
    const std::optional<Image> picture = LoadBitmapImage(ResourceName(kSplashBitmapName));
    ASSERT_TRUE(picture);
    ExpectGolden(std::string(QX_RES_GOLDEN_DIR) + "/splash.txt", Renderings(*picture));
}

TEST_F(PictureGoldenTest, ProgramIcon) {
    const std::optional<Image> icon = LoadIconImage(IDI_DOWNLOADER);
    ASSERT_TRUE(icon);
    ExpectGolden(std::string(QX_RES_GOLDEN_DIR) + "/icon.txt", Renderings(*icon));
}

}  // namespace
}  // namespace qx
