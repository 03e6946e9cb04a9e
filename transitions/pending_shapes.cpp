// Scaffold while the shapes family is being written: each routine refuses with
// 1055. This file goes when the family lands.
#include "transitions/transition.h"

int32_t PlayStar(zvTransitionParams*) { return 1055; }
int32_t PlayClockWipe(zvTransitionParams*) { return 1055; }
int32_t PlaySun(zvTransitionParams*) { return 1055; }
int32_t PlayFlipCoin(zvTransitionParams*) { return 1055; }
int32_t PlayCrush(zvTransitionParams*) { return 1055; }
