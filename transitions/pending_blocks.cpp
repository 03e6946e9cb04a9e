// Scaffold while the blocks family is being written: each routine refuses with
// 1055. This file goes when the family lands.
#include "transitions/transition.h"

int32_t PlayPuzzle(zvTransitionParams*) { return 1055; }
int32_t PlayDiagonal(zvTransitionParams*) { return 1055; }
int32_t PlaySpiral(zvTransitionParams*) { return 1055; }
int32_t PlaySwiss(zvTransitionParams*) { return 1055; }
int32_t PlayQuadRect(zvTransitionParams*) { return 1055; }
int32_t PlaySplit(zvTransitionParams*) { return 1055; }
int32_t PlayUpNDown(zvTransitionParams*) { return 1055; }
int32_t PlayStretchZoom(zvTransitionParams*) { return 1055; }
int32_t PlayTurnDown(zvTransitionParams*) { return 1055; }
int32_t PlayZoomInOut(zvTransitionParams*) { return 1055; }
