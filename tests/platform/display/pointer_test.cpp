// The pointer: the system's pointers, blanking, a custom image from a
// picture file, and moving it.
#include <gtest/gtest.h>

#include <SDL.h>

#include "gfx/position.h"
#include "platform/display/host_values.h"
#include "platform/display/pointer.h"
#include "tests/player/support/host_fixture.h"
#include "tests/player/support/ilbm_writer.h"
#include "tests/player/support/player_run.h"
#include "vm/state.h"

namespace {

using Pointer = HostOnVirtualClock;

// Writes a 4-row ILBM picture into dir and returns its path. The palette has 2^planes entries,
// each a multiple of 0x112233. Pixels cycle through the palette indexes, so a 16-wide, 2-plane
// picture holds 0,1,2,3 repeated 16 times.
std::string Picture(const TempDir& dir, const char* name, int32_t width, int32_t planes) {
  IlbmSpec spec;
  spec.width = width;
  spec.height = 4;
  spec.planes = planes;
  for (int32_t i = 0; i < (1 << planes); i++) spec.palette.push_back(0x112233u * uint32_t(i + 1));
  for (int32_t i = 0; i < width * 4; i++) spec.pixels.push_back(uint32_t(i % (1 << planes)));
  WriteFileBytes(dir.File(name), WriteIlbm(spec));
  return dir.File(name);
}

// A 16-wide picture accepts hot-spot x from 0 to 15, and y from 0 upward, even past the 4 rows. A
// picture 32 wide or 3 planes deep gives 1083. Unreadable or missing files give 1044. Every
// failure leaves the file name in ErrorArgText.
TEST_F(Pointer, TheRulesOfACustomImage) {
  TempDir dir;
  std::string ok = Picture(dir, "ok.iff", 16, 2);
  std::string wide = Picture(dir, "wide.iff", 32, 2);
  std::string deep = Picture(dir, "deep.iff", 16, 3);
  WriteFileBytes(dir.File("text.iff"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  struct Case {
    std::string file;
    int32_t hotX, hotY;
    int32_t code;
  } cases[] = {
    {ok, 15, 0, 0}, {ok, 0, 3, 0}, {ok, POS_RIGHT, POS_BOTTOM, 0}, {ok, 16, 0, 1055}, {ok, -1, 0, 1055},
    {ok, 0, -1, 1055}, {ok, 0, 100, 0},  // below the picture is allowed
    {wide, 0, 0, 1083}, {deep, 0, 0, 1083}, {dir.File("text.iff"), 0, 0, 1044},
    {dir.File("missing.iff"), 0, 0, 1044},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadPointerImage(c.file.c_str(), c.hotX, c.hotY), c.code) << c.file << " " << c.hotX << "," << c.hotY;
    if (c.code != 0) { EXPECT_STREQ(vmEngine.ErrorArgText, c.file.c_str()); }
  }
  // Releases whatever image the successful cases left installed.
  FreeCustomPointer();
}

TEST_F(Pointer, MovingThePointerSetsTheMousePosition) {
  // Host value types 6 and 7 read back the x and y given here.
  MovePointerTo(12, 7);
  EXPECT_EQ(GetHostValue(nullptr, 6), 12);
  EXPECT_EQ(GetHostValue(nullptr, 7), 7);
}

TEST_F(Pointer, BlankAndDefaultPointers) {
  // SDL_QUERY reports the cursor's state without changing it. ShowDefaultPointer shows the cursor
  // whether its argument is 1 or 0.
  SetBlankPointer();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ShowDefaultPointer(1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  ShowDefaultPointer(0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
