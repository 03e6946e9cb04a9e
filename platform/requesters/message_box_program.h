// The player's message box as a program of its own. The box (x11_box.h)
// runs its own event loop and shares nothing with the display's; shown in a
// process of its own it keeps the player's pump running, and the player
// ends it when the run must end. The player program is that program too:
// started again (through /proc/self/exe) under the name below, it shows one
// box and prints the number of the button chosen. The screen-mode
// requester is such a box too, with a list of rows to choose from.
#pragma once

// The name (argv[0]) that starts the player program as a message box, with
// the title, the text and the "|"-separated button labels (UTF-8) after it;
// a list box has two more: its rows, separated by line feeds, and the index
// of the row chosen when it opens. Either may end with one more: the X
// window (a decimal number) the box belongs to.
inline constexpr const char kMessageBoxName[] = "ZorvanePlayer-message-box";

// Whether the program was started as a message box.
bool IsMessageBoxStart(int argc, char** argv);
// Shows the box and ends the process: the button's number (requester
// numbering; a list box: then a blank and the chosen row's index) and a
// line feed on standard output and status 0, or status 2 without output
// when the box cannot be shown.
[[noreturn]] void RunMessageBoxProgram(int argc, char** argv);

// The program to start as a message box; none (the start) leaves message
// boxes to the other back ends. Only a program that checks
// IsMessageBoxStart first may name itself.
void SetMessageBoxProgram(const char* path);
const char* MessageBoxProgram();
