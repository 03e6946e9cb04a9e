// SDL loads the window system's and the GL driver's libraries itself and
// unloads them when it quits; what they still hold at that moment would look
// lost to a leak checker, whose roots went with them. The player keeps them.
#pragma once

// Marks every loaded library of the window system and the GL driver never
// to be unloaded (the process ends soon after SDL quits anyway).
void KeepGraphicsLibraries();
