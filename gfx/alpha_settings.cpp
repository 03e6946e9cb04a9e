// The mask and alpha drawing settings and the graphics library's attribute
// handlers for them.
#include "gfx/alpha.h"

int32_t MaskMode = MASKVISIBLE;
int32_t AlphaIntensity = 128;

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
