// Shared helpers of the font tests: a scratch drawer for font files, the
// font service opened for the test, and reading back drawn planes.
#pragma once

#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "objects/font.h"
#include "tests/objects/support/font_writer.h"
#include "tests/player/support/temp_dir.h"

// Writes name.font and name/<height> for each font into dir.
void InstallBitmapFont(const TempDir& dir, const std::string& name, const std::vector<TestFont>& fonts);

// A 1-bit plane as rows of '.' and '#'.
std::vector<std::string> PlaneRows(const zvPlane* plane);
// The text drawn into a fresh 1-bit plane of the given size at (x, y).
std::vector<std::string> DrawnRows(zvFont* font, const std::string& text, int width, int height,
                                   int x = 0, int y = 0, uint32_t style = 0);
// The rows a glyph of a test font shows at pen x in a line of the given
// width (pens other than 0 count as ink).
std::vector<std::string> ExpectedRows(const std::vector<std::string>& glyph, int x, int width);

// The outline font file every outline test uses.
inline constexpr char ZV_TEST_OUTLINE_FILE[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
