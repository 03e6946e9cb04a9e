// The command libraries' open functions, called from the player's library
// table with the globals table on top of the stack, and their clean-up
// functions, each safe when its library was never opened.
#pragma once

struct VmThread;

int OpenStringLibrary(VmThread* L);
int OpenMathLibrary(VmThread* L);
int OpenDrawLibrary(VmThread* L);
int OpenDosLibrary(VmThread* L);
int OpenSystemLibrary(VmThread* L);
int OpenMemBlockLibrary(VmThread* L);
int OpenGraphicsLibrary(VmThread* L);
int OpenBrushLibrary(VmThread* L);
int OpenBGPicLibrary(VmThread* L);
int OpenEventLibrary(VmThread* L);
// Opens the default font too (its error stops the start).
int OpenTextLibrary(VmThread* L);
int OpenARexxLibrary(VmThread* L);
int OpenLayersLibrary(VmThread* L);
int OpenAnimLibrary(VmThread* L);
int OpenMoveObjectLibrary(VmThread* L);
int OpenSpriteLibrary(VmThread* L);

// The libraries with a state of their own start it (the open functions end
// with these): after their clean-up, a start gives the state an open gives,
// in a machine where the commands are registered already.
int StartMathLibrary(VmThread* L);
int StartDrawLibrary(VmThread* L);
int StartDosLibrary(VmThread* L);
int StartSystemLibrary(VmThread* L);
int StartGraphicsLibrary(VmThread* L);
int StartEventLibrary(VmThread* L);
// Opens the default font too.
int StartTextLibrary(VmThread* L);
int StartLayersLibrary(VmThread* L);

// Frees every stopwatch timer and closes the script's catalog.
void CloseSystemLibrary(VmThread* L);
void CloseDosLibrary(VmThread* L);
void CloseMemBlockLibrary(VmThread* L);
// Frees every text object and closes the fonts.
void CloseTextLibrary(VmThread* L);
// Frees every anim.
void CloseAnimLibrary(VmThread* L);
// Frees the graphics cache, the clip regions and the blit scratch buffer.
void FreeGraphicsResources(VmThread* L);
// Frees the label, timer and button records (no references released).
void CloseEventLibrary(VmThread* L);
// Answers what waits at the program's ARexx port and removes the port (arexx.h).
void CloseARexxLibrary(VmThread* L);
