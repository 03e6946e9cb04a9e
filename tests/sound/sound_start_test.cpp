// The sound library's start: an attribute handler that cannot join its
// chain stops the start with the reason, as the graphics and text
// libraries' do. Allocations of this program pass through a counter that
// can refuse one of them.
#include <gtest/gtest.h>

#include <cstddef>

#include "player/broker.h"
#include "sound/sound_library.h"

extern "C" void* __real_calloc(size_t count, size_t size);

namespace {
int CallocsUntilRefusal = 0;  // 0: none is refused
}  // namespace

extern "C" void* __wrap_calloc(size_t count, size_t size) {
  if (CallocsUntilRefusal > 0 && --CallocsUntilRefusal == 0) return nullptr;
  return __real_calloc(count, size);
}

namespace {

TEST(SoundStart, AHandlerThatCannotJoinItsChainStopsTheStart) {
  struct Case {
    const char* what;
    int refused;  // which allocation of the start fails
  };
  const Case cases[] = {{"the set handler's", 1}, {"the get handler's", 2}};
  for (const Case& c : cases) {
    ResetBroker();
    CallocsUntilRefusal = c.refused;
    int code = StartSoundLibrary(nullptr);
    CallocsUntilRefusal = 0;
    EXPECT_EQ(code, 1000) << c.what;
    CloseSoundLibrary(nullptr);
    FreeAttributeHandlers();
    ResetBroker();
  }
  // Nothing refused: the start goes on to the audio output.
  EXPECT_EQ(StartSoundLibrary(nullptr), 0);
  CloseSoundLibrary(nullptr);
  FreeAttributeHandlers();
  ResetBroker();
}

}  // namespace
