// The one player state record: options, applet header values, the script,
// the linked-file table and paths. Allocated zero-filled at start-up and
// reachable from commands through the registry key "clargs".
#pragma once

#include <cstdint>

#include "platform/display/display_settings.h"

struct zvCommandLineArg {
  zvCommandLineArg* next;
  char* name;   // without the minus sign, spelled as typed (owned)
  char* value;  // owned; null when no value followed
};

struct zvLinkedFileEntry {
  const char* name;  // into linkedFileNames; null ends the table
  int32_t offset;    // relative to the applet's start
  int32_t size;
};

enum { ZV_MESSAGE_SIZE = 2048 };

// Position constant CENTER, the default picture and display position.
constexpr int32_t ZV_POSITION_CENTER = -100000;

// What the display host reads and chooses (the window's or screen's style,
// place and mode, the applet the tray icon shows) is the record's first
// part, so that the host takes the record without knowing the rest.
struct zvPlayerState : zvDisplaySettings {
  char programPath[ZV_PATH_SIZE];
  char compileTarget[ZV_PATH_SIZE];
  int32_t appletBorderless, appletSizeable, appletFixed;
  int32_t appletBackfillKind;
  int32_t appletBackfillStartColor, appletBackfillEndColor;
  int32_t appletBackfillPicX, appletBackfillPicY;
  int32_t appletHideTitleBar;
  int32_t appletBackfillBrush;
  int32_t appletScreenWidth, appletScreenHeight;
  int32_t appletDepth;
  int32_t appletHidePointer;
  int32_t appletDisplayMode;
  int32_t appletNoModeSwitch;
  int32_t scalePicture;
  int32_t picTransparency;
  char* backfillBrushFile;  // owned
  int32_t displayDesktop;
  int32_t quiet;
  int32_t noSound;
  int32_t masterVolume;
  int32_t displayWidth, displayHeight;
  int32_t displayColor;
  int32_t isApplet;
  int32_t compileOnly;
  int32_t exeType;
  uint8_t* scriptBuffer;  // owned
  uint32_t scriptSize;
  char message[ZV_MESSAGE_SIZE];
  // What a failed start-up step was about when its message names nothing of
  // its own (a number option and its value, the applet that ends early):
  // the report shows it after the message, in parentheses. Empty: nothing.
  char errorSubject[ZV_PATH_SIZE];
  uint32_t linkedImageBase;
  char appletVersion[ZV_APPLET_TEXT_SIZE];
  char appletDescription[ZV_APPLET_TEXT_SIZE];
  zvCommandLineArg* commandLineArgs;
  zvLinkedFileEntry* linkedFiles;  // owned; ends with a null name
  char* linkedFileNames;           // owned
};

// Stores the start-up defaults (everything else stays zero).
void SetPlayerDefaults(zvPlayerState* state);
