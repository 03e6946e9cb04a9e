// Scaffold while the wipes family is being written: each routine refuses with
// 1055. This file goes when the family lands.
#include "transitions/transition.h"

// Every routine in this group returns at once. It never calls BeginEffectFrame, so no frame is
// drawn, no events are pumped and the parameters are left as they are.
int32_t PlayHStripes(zvTransitionParams*) { return 1055; }
int32_t PlayVStripes(zvTransitionParams*) { return 1055; }
int32_t PlayHBlinds(zvTransitionParams*) { return 1055; }
int32_t PlayVBlinds(zvTransitionParams*) { return 1055; }
int32_t PlayVOpenCurtain(zvTransitionParams*) { return 1055; }
int32_t PlayVCloseCurtain(zvTransitionParams*) { return 1055; }
int32_t PlayHOpenCurtain(zvTransitionParams*) { return 1055; }
int32_t PlayHCloseCurtain(zvTransitionParams*) { return 1055; }
int32_t PlayBars(zvTransitionParams*) { return 1055; }
int32_t PlayQuarters(zvTransitionParams*) { return 1055; }
int32_t PlayRevealLeft(zvTransitionParams*) { return 1055; }
int32_t PlayRevealRight(zvTransitionParams*) { return 1055; }
int32_t PlayRevealTop(zvTransitionParams*) { return 1055; }
int32_t PlayRevealBottom(zvTransitionParams*) { return 1055; }
int32_t PlayVLines2(zvTransitionParams*) { return 1055; }
int32_t PlayHLines2(zvTransitionParams*) { return 1055; }
int32_t PlayHLines(zvTransitionParams*) { return 1055; }
int32_t PlayVLines(zvTransitionParams*) { return 1055; }
// PlayRect and PlayRectBack each serve a whole id range in EffectRoutine, so every id in those
// ranges gets this same code back.
int32_t PlayRect(zvTransitionParams*) { return 1055; }
int32_t PlayRectBack(zvTransitionParams*) { return 1055; }
