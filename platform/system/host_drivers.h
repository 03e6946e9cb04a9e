// Which SDL drivers the player starts. Without a display server SDL would
// try every video back end in turn and end on its EGL "offscreen" driver,
// which loads the whole GL stack for a window nobody sees; without a sound
// server or device its audio start fails after probing each back end. The
// player then takes the dummy drivers at once. A driver the user names in
// SDL_VIDEODRIVER or SDL_AUDIODRIVER always wins; one set but empty counts as
// none named.
#pragma once

// The video driver to ask SDL for: nullptr lets SDL choose.
const char* ChooseVideoDriver();

// The audio driver to ask SDL for: nullptr lets SDL choose.
const char* ChooseAudioDriver();
