// The player-program runner of the player tests (tests/player/support/
// player_run.* and temp_dir.*), built into the library tests as well.
#include "tests/player/support/player_run.cpp"
#include "tests/player/support/temp_dir.cpp"
