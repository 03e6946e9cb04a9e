// The transitionfx library: eight commands that show or remove a display
// object with a transition effect, and the effect constants.
#pragma once

#include <cstdint>

#include "transitions/transition.h"

struct VmThread;

// Fills the record of the commands with one object argument (DisplayTransitionFX,
// ShowLayerFX, HideLayerFX, RemoveLayerFX): 0, or the layer argument's error.
int32_t BuildLayerFXParams(VmThread* L, int32_t kind, zvTransitionParams* p);
// Fills the record of the commands with a position (DisplayBrushFX,
// DisplayTextObjectFX).
void BuildObjectFXParams(VmThread* L, int32_t kind, zvTransitionParams* p);

int OpenTransitionFXLibrary(VmThread* L);
// The library's clean-up: stops and joins the effects' frame workers.
void CloseTransitionFXLibrary();
