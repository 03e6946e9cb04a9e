// libxmp's rendering of a module.
#include "xmp_render.h"

#include <xmp.h>

std::vector<int16_t> RenderWithXmp(const std::vector<uint8_t>& image, int32_t rate, int32_t maxSeconds) {
  std::vector<int16_t> out;
  xmp_context ctx = xmp_create_context();
  // A module libxmp rejects yields an empty result after the context is freed.
  if (xmp_load_module_from_memory(ctx, image.data(), long(image.size())) != 0) {
    xmp_free_context(ctx);
    return out;
  }
  xmp_set_player(ctx, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
  xmp_start_player(ctx, rate, 0);
  xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
  xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
  // One second is rate frames of two int16 values. xmp_play_buffer takes its size in bytes, hence
  // the sizeof factor.
  std::vector<int16_t> second(size_t(rate) * 2);
  for (int32_t s = 0; s < maxSeconds; s++) {
    // A non-zero return ends the loop once the song has played through, with the loop count of 1.
    // That buffer is not appended.
    if (xmp_play_buffer(ctx, second.data(), int(second.size() * sizeof(int16_t)), 1) != 0) break;
    out.insert(out.end(), second.begin(), second.end());
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return out;
}
