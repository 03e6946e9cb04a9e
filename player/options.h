// The player's options: the option table, the lexer of the option string
// and the application of the options to the player state.
#pragma once

#include <cstddef>
#include <cstdio>

#include "player/player_state.h"

enum {
  ZV_OPTION_SLOTS = 36,  // slot 0 is the applet path, 1..35 the options
  ZV_OPTION_STRING_SIZE = 4096
};

enum zvOptionSlot {
  OPT_PATH = 0, OPT_MODEID, OPT_WINDOW, OPT_BORDERLESS, OPT_SIZEABLE, OPT_BACKFILL,
  OPT_HIDETITLEBAR, OPT_BRUSH, OPT_STARTCOLOR, OPT_ENDCOLOR, OPT_DEPTH, OPT_COMPILE,
  OPT_QUIET, OPT_PUBSCREEN, OPT_BRUSHFILE, OPT_MASTERVOLUME, OPT_FIXED, OPT_NOSOUND,
  OPT_EXETYPE, OPT_BESTFIT, OPT_SCALEPICTURE, OPT_PICXPOS, OPT_PICYPOS, OPT_PICTRANS,
  OPT_FULLSCREEN, OPT_PRIVATE1, OPT_USEQUARTZ, OPT_NOHIDE, OPT_OWNSCREEN, OPT_SCRWIDTH,
  OPT_SCRHEIGHT, OPT_FAKEFULLSCREEN, OPT_HIDEPOINTER, OPT_NOMODESWITCH, OPT_LINKFILES,
  OPT_DEBUGDEVICE
};

struct zvOption {
  const char* name;
  int slot;
  int takesValue;
};
extern const zvOption OptionTable[];

// What the lexer found: per slot whether it was given and its value (owned).
// After a refusal, subject names the words at fault and what is wrong with
// them, for the report's parentheses.
struct zvOptionValues {
  int given[ZV_OPTION_SLOTS];
  char* value[ZV_OPTION_SLOTS];
  size_t valueAt[ZV_OPTION_SLOTS];  // where the value begins in the option string
  char subject[ZV_PATH_SIZE];
};
void FreeOptionValues(zvOptionValues* v);
// Anchors the relative names of the options that name files (BRUSHFILE,
// PRIVATE1, LINKFILES) in the folder they were given in: a value from
// offset `from` of the option string on (the command line's words) in
// folder, one before it (an icon's tool types, whose folder is current) in
// the current folder. A name is made absolute when that folder is not the
// current one, and BRUSHFILE always, as the player enters the applet's
// folder before it reads the picture. A folder that is "" leaves the names
// as they are. 0, or 1000.
int AnchorFileOptions(zvOptionValues* v, size_t from, const char* folder);

// Joins the command-line words into one option string: words beginning with
// a minus sign as they are, others in double quotes. 1060 when it would not
// fit ZV_OPTION_STRING_SIZE bytes.
int BuildCommandLineOptions(int argc, char** argv, char* out, size_t size);
// Appends count words to the option string in out as BuildCommandLineOptions
// joins them (a blank before each when out is not empty); 1060 when they
// would not fit size bytes.
int AppendCommandLineWords(int count, char* const* words, char* out, size_t size);
// The one line a start without an applet prints on standard error.
extern const char PlayerUsageLine[];
// The whole usage (--help): the ways to start the player and every option.
void PrintPlayerHelp(std::FILE* out);
// Scans the option string; non-player options are appended to *args.
int ParseOptionString(const char* text, zvOptionValues* values, zvCommandLineArg** args);
// Applies the options in slot order to the state (path and COMPILE value are
// the main driver's); the first error stops, with what was wrong in
// state->errorSubject.
int ApplyOptions(const zvOptionValues* values, zvPlayerState* state);
void FreeCommandLineArgs(zvCommandLineArg** args);

// Process globals of the options.
extern char* DumpFileName;     // PRIVATE1 (owned)
extern int DebugDeviceFlag;    // DEBUGDEVICE given

// LINKFILES: reads the link-file database (one name per line, plain or in
// double quotes; later names equal to earlier ones without regard to case
// are dropped) into linkedFiles / linkedFileNames. 1045 when the file cannot
// be read, 1304 for a syntax error.
int ReadLinkFileDatabase(const char* fileName, zvPlayerState* state);
