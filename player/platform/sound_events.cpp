// Sound events. No audio output sends any yet, so none ever waits.
#include "player/platform/sound_events.h"

int FetchSoundEvent(int32_t* type, int32_t* a, int32_t* b, int32_t* c) {
  (void)type;
  (void)a;
  (void)b;
  (void)c;
  return 0;
}
