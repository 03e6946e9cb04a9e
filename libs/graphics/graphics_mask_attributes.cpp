// The drawing settings for masks and alpha channels (gfx/alpha.h) as
// attributes of the graphics library: tag 9 the mask mode, tag 11 the alpha
// intensity.
#include "gfx/alpha.h"
#include "libs/graphics/graphics_commands.h"

enum : int32_t { GFX_TAG_MASKMODE = 9, GFX_TAG_ALPHAINTENSITY = 11 };

int GraphicsQueryHook(VmThread* L, int32_t tag, int32_t* value) {
  switch (tag) {
    case GFX_TAG_MASKMODE: *value = MaskMode; return 1;
    case GFX_TAG_ALPHAINTENSITY: *value = AlphaIntensity; return 1;
    default: return 0;
  }
}

int GraphicsNotifyHook(VmThread* L, int32_t tag, int32_t value) {
  switch (tag) {
    case GFX_TAG_MASKMODE: MaskMode = value; return 1;
    case GFX_TAG_ALPHAINTENSITY: AlphaIntensity = value; return 1;
    default: return 0;
  }
}
