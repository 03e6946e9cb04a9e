// The fixed Latin-1 table of graphic characters.
#include <gtest/gtest.h>

#include "platform/locale/graphic_chars.h"

namespace {

TEST(GraphicChars, TheLatin1TableByRange) {
  const struct {
    int first, last, graphic;
    const char* what;
  } ranges[] = {
      {0x00, 0x1F, 0, "controls"},
      {0x20, 0x20, 0, "space"},
      {0x21, 0x7E, 1, "ASCII graphic characters"},
      {0x7F, 0x7F, 0, "DEL"},
      {0x80, 0x9F, 0, "C1 controls"},
      {0xA0, 0xA0, 0, "no-break space"},
      {0xA1, 0xFF, 1, "Latin-1 graphic characters"},
  };
  int covered = 0;
  for (const auto& r : ranges) {
    for (int c = r.first; c <= r.last; c++) {
      EXPECT_EQ(IsGraphicChar(c), r.graphic) << r.what << " " << c;
      covered++;
    }
  }
  EXPECT_EQ(covered, 256);
}

TEST(GraphicChars, ValuesOutsideAByteAreNotGraphic) {
  for (int c : {-1, -0x5F, 256, 0x141, 0x7FFFFFFF, int(0x80000000u)}) EXPECT_EQ(IsGraphicChar(c), 0) << c;
  // Callers pass chars as unsigned char: 'é' is graphic, the signed value is not a character.
  const char e = char(0xE9);
  EXPECT_EQ(IsGraphicChar(static_cast<unsigned char>(e)), 1);
}

}  // namespace
