// PUZZLE: the new picture appears block by block in random order.
#include <cstdlib>

#include "base/error_codes.h"
#include "transitions/transition.h"

int32_t PlayPuzzle(zvTransitionParams* p) {
  int32_t b = SpeedToStep(p->speed, p->width, 20, 10, 30);
  if (b < 5) b = 5;
  // The last column and row reach past the picture and are clipped.
  const int64_t columns = p->width / b + 1, rows = p->height / b + 1;
  const int64_t blocks = columns * rows;
  uint8_t* shown = (uint8_t*)calloc((size_t)blocks, 1);
  if (!shown) return ZV_ERR_OUT_OF_MEMORY;

  int64_t left = blocks;
  bool backwards = true;  // the direction of the next search for a free block
  // Every block before first and after last is shown, so the searches go
  // over each block once in all.
  int64_t first = 0, last = blocks - 1;
  for (;;) {
    if (BeginEffectFrame(p)) break;
    if (left == 0) {
      // One frame without drawing, then the picture is complete.
      EndEffectFrame();
      break;
    }
    int64_t k = (int64_t)(std::rand() % blocks);
    if (shown[k]) {
      if (backwards) {
        while (shown[last]) last--;
        k = last;
      } else {
        while (shown[first]) first++;
        k = first;
      }
      backwards = !backwards;
    }
    shown[k] = 1;
    left--;
    DrawNewRect(p, (int32_t)(b * (k % columns)), (int32_t)(b * (k / columns)), b, b);
    EndEffectFrame();
  }
  free(shown);
  return 0;
}
