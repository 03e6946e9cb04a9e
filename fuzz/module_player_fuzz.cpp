// Fuzz target: any bytes as a module image (the "M.K." signature is the
// file layer's test, so it is not required here). A module that loads is
// mixed in a few fuzzed pieces, runs 3000 ticks without mixing (about a
// minute of song at speed 6), jumps to fuzzed song positions and is mixed
// again; its state must stay in range throughout.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "sound/module_player.h"

static void CheckChannels(const zvModulePlayer* p) {
  if (p->row < 0 || p->row > 63) FuzzFail("a row outside the pattern");
  if (p->songPosition < 0 || p->songPosition >= ZV_MODULE_ORDERS) FuzzFail("a song position outside the orders");
  for (const zvModuleChannel& ch : p->channels) {
    if (ch.sample < 0 || ch.sample > ZV_MODULE_SAMPLES) FuzzFail("a sample number outside 0..31");
    if (ch.volume < 0 || ch.volume > 63 || ch.finalVolume < 0 || ch.finalVolume > 63) FuzzFail("a volume out of range");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t* control = data;  // render sizes and a jump
  std::vector<uint8_t> image(data + 4, data + size);
  const int64_t need = InitModulePlayer(nullptr, image.data(), int64_t(image.size()), 48000);
  if (need <= 0) return 0;
  zvModulePlayer* p = static_cast<zvModulePlayer*>(std::calloc(1, size_t(need)));
  if (p == nullptr) return 0;
  if (InitModulePlayer(p, image.data(), int64_t(image.size()), 48000) != 1) FuzzFail("a sized player not filled");
  std::vector<int16_t> out(2 * 4096);
  for (int round = 0; round < 4; round++) {
    RenderModuleFrames(p, out.data(), 1 + (control[round % 2] * 16 + round) % 4096);
    CheckChannels(p);
  }
  for (int tick = 0; tick < 3000; tick++) {
    RunModuleTick(p);
    CheckChannels(p);
    if (tick == 1000) ModulePosition(p, 0, int8_t(control[2]));
    if (tick == 2000) ModulePosition(p, 0, control[3] % (p->songLength + 1));
  }
  RenderModuleFrames(p, out.data(), 4096);
  CheckChannels(p);
  std::free(p);
  return 0;
}
