// Scaffold while the blends family is being written: each routine refuses with
// 1055. This file goes when the family lands.
#include "transitions/transition.h"

int32_t PlayCrossFade(zvTransitionParams*) { return 1055; }
int32_t PlayFade(zvTransitionParams*) { return 1055; }
int32_t PlayWater(zvTransitionParams*) { return 1055; }
int32_t PlayStrudel(zvTransitionParams*) { return 1055; }
int32_t PlayPixelZoom(zvTransitionParams*) { return 1055; }
int32_t PlayDissolve(zvTransitionParams*) { return 1055; }
int32_t PlayRoll(zvTransitionParams*) { return 1055; }
