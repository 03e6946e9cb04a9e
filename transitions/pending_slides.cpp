// Scaffold while the slides family is being written: each routine refuses with
// 1055. This file goes when the family lands.
#include "transitions/transition.h"

int32_t PlayHFlowTop(zvTransitionParams*) { return 1055; }
int32_t PlayHFlowBottom(zvTransitionParams*) { return 1055; }
int32_t PlayVFlowLeft(zvTransitionParams*) { return 1055; }
int32_t PlayVFlowRight(zvTransitionParams*) { return 1055; }
int32_t PlayHOpenGate(zvTransitionParams*) { return 1055; }
int32_t PlayHCloseGate(zvTransitionParams*) { return 1055; }
int32_t PlayVOpenGate(zvTransitionParams*) { return 1055; }
int32_t PlayVCloseGate(zvTransitionParams*) { return 1055; }
int32_t PlayPush(zvTransitionParams*) { return 1055; }
int32_t PlayStrangePush(zvTransitionParams*) { return 1055; }
int32_t PlaySlide(zvTransitionParams*) { return 1055; }
int32_t PlayCard(zvTransitionParams*) { return 1055; }
