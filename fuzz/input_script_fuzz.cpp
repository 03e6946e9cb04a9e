// Fuzz target: the input script's lines (ZV_INPUT_SCRIPT) on any text. Every
// line either parses into an entry whose fields lie in their ranges, or is
// ignored (blank, comment), or is refused with a reason.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/input/input_script.h"

static void CheckEntry(const zvInputEntry& e) {
  if (e.timeMs < 0 || e.timeMs > INT32_MAX) FuzzFail("a time outside 0..2^31-1");
  switch (e.kind) {
    case ZV_INPUT_KEY:
      if (e.a < 1 || e.a > 290 || (e.b != 0 && e.b != 1)) FuzzFail("a key outside its ids");
      break;
    case ZV_INPUT_TEXT:
      if (e.text.empty()) FuzzFail("empty text");
      break;
    case ZV_INPUT_MOVE:
      if (e.a < -32768 || e.a > 32767 || e.b < -32768 || e.b > 32767) FuzzFail("a position out of range");
      break;
    case ZV_INPUT_BUTTON:
      if (e.a < SDL_BUTTON_LEFT || e.a > SDL_BUTTON_RIGHT || (e.b != 0 && e.b != 1)) FuzzFail("a bad button");
      break;
    case ZV_INPUT_WHEEL:
      if (e.a < -10000 || e.a > 10000) FuzzFail("a wheel step out of range");
      break;
    case ZV_INPUT_CLOSE: break;
    default: FuzzFail("an unknown kind");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    zvInputEntry e;
    std::string error;
    if (ParseInputLine(text.substr(start, end - start), &e, &error)) {
      if (!error.empty()) FuzzFail("an accepted line with an error");
      CheckEntry(e);
    }
    start = end + 1;
  }
  return 0;
}
