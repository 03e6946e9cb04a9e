// Opening and closing the platform side of the player.
#pragma once

// Prepares the process for the player; a non-zero result stops the start.
int OpenSystem();
void CloseSystem();
