// The files the player's diagnostic settings name (ZV_DUMP_DISPLAY,
// ZV_FRAME_LOG) are written late, at the first frame or when the display
// closes, and the folders of ZV_ASSIGNS are looked up when a path first
// needs them: long after the player entered the applet's folder or a script
// changed its current folder. A relative name means the folder the player
// was started in, so it is made absolute there, before anything else runs.
#pragma once

// Rewrites a relative ZV_DUMP_DISPLAY or ZV_FRAME_LOG, and the relative
// folders of ZV_ASSIGNS, against the current folder. Call it first thing in
// main, before any thread is started.
void AnchorStartPaths();
