// The mask and alpha drawing settings.
#include "gfx/alpha.h"

int32_t MaskMode = MASKVISIBLE;
int32_t AlphaIntensity = 128;
