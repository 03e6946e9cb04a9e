// The desktop start: the option string made from the tool types of the
// icon of the file the player was started on.
#pragma once

#include <cstddef>

enum { ZV_DESKTOP_DIR_SIZE = 4096 };

// One argument of a desktop start: a file and the directory it lies in.
struct zvStartupArg {
  const char* dir;   // NULL: the name is used as it is
  const char* name;
};

// What the desktop hands over: the player itself first, then the files it
// was started on.
struct zvStartupMessage {
  int numArgs;
  const zvStartupArg* args;
};

// The option string of a desktop start: the quoted name of the first file
// (of the player itself when there is none), whose directory becomes the
// current one, then the tool types of its icon. 0, 1060 when it does not
// fit size bytes or the name holds a double quote, or 1045 when the
// directory cannot be entered.
int BuildToolTypeOptions(const zvStartupMessage* message, char* buffer, size_t size);

// Appends the option words of the tool types of the icon iconName.info to
// out (used bytes so far in *used): "KEY=VALUE" gives ' -KEY "VALUE"' (blanks
// in KEY dropped; a quoted VALUE up to its closing quote, a plain one up to
// its first blank), a word without '=' gives ' -WORD'; empty ones and those
// starting with '(' are left out. An icon may set the options that shape
// how the applet is shown and heard and the applet's own arguments, never
// PRIVATE1, COMPILE, LINKFILES or DEBUGDEVICE; a tool type setting one of
// these, with a name of characters that are no option name's, or with a
// plain value holding a double quote (which would end its quoting) is left
// out with one line on standard error. 0, or 1060 when it does not fit.
int AppendToolTypeOptions(const char* const* toolTypes, int count, const char* iconName, char* out, size_t size,
                          size_t* used);

// The command-line words of a desktop start: "--desktop-start" first, then
// the file (as the desktop entry passes it), then perhaps words of the
// user's own (argv[3] on), which the caller adds to the options after the
// icon's. Fills the message with the player and the file (args must have
// room for 2; the file's directory is kept in store, of ZV_DESKTOP_DIR_SIZE
// bytes). False for any other command line.
bool ReadDesktopStart(int argc, char** argv, const char* programPath, zvStartupArg* args, char* store,
                      zvStartupMessage* message);
