// The SCROLL effects move the object with the move engine; until the engine
// is part of the player they are refused.
#include "transitions/transition_run.h"

int32_t RunScrollTransition(zvTransitionParams*) { return ZV_ERR_WRONG_USAGE; }
