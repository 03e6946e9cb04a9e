/*
 * Builds bitmap font files on disk for the font tests and turns drawn 1-bit planes into rows of
 * text that can be compared. InstallBitmapFont writes one hunk file per size and then a single
 * contents file that lists them. DrawnRows renders text into a fresh plane, reads it back with
 * PlaneRows and frees the plane. ExpectedRows gives the rows a glyph should produce at a pen
 * position, for comparison with DrawnRows.
 */
#include "tests/objects/support/font_fixture.h"

#include "gfx/plane.h"

void InstallBitmapFont(const TempDir& dir, const std::string& name, const std::vector<TestFont>& fonts) {
  std::vector<ContentsEntry> entries;
  for (const TestFont& f : fonts) {
    std::string file = name + "/" + std::to_string(f.ySize);
    dir.Write(file, WriteFontHunkFile(f));
    entries.push_back({file, f.ySize, f.style, f.flags});
  }
  dir.Write(name + ".font", WriteFontContents(entries));
}

std::vector<std::string> PlaneRows(const zvPlane* plane) {
  std::vector<std::string> rows;
  for (int y = 0; y < plane->Height; y++) {
    std::string row;
    // Rows start BytesPerRow bytes apart, which can be more than the bytes Width needs.
    const uint8_t* p = plane->Planes[0] + (size_t)y * plane->BytesPerRow;
    for (int x = 0; x < plane->Width; x++) row += MaskBit(p, x) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> DrawnRows(zvFont* font, const std::string& text, int width, int height, int x,
                                   int y, uint32_t style) {
  zvPlane* plane = AllocMaskPlane(nullptr, width, height, 1);
  RenderFontText(font, plane, nullptr, x, y, text.data(), (int32_t)text.size(), style, width, height);
  std::vector<std::string> rows = PlaneRows(plane);
  FreeMaskPlane(plane);
  return rows;
}

std::vector<std::string> ExpectedRows(const std::vector<std::string>& glyph, int x, int width) {
  std::vector<std::string> rows;
  for (const std::string& g : glyph) {
    std::string row(width, '.');
    for (size_t i = 0; i < g.size(); i++)
      if (g[i] != '.' && g[i] != '0' && x + (int)i >= 0 && x + (int)i < width) row[x + i] = '#';
    rows.push_back(row);
  }
  return rows;
}
