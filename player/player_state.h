// The one player state record: options, applet header values, the script,
// the linked-file table and paths. Allocated zero-filled at start-up and
// reachable from commands through the registry key "clargs".
#pragma once

#include <cstdint>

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

enum { ZV_PATH_SIZE = 1024, ZV_TITLE_SIZE = 256, ZV_MESSAGE_SIZE = 2048, ZV_APPLET_TEXT_SIZE = 256 };

// Position constant CENTER, the default picture and display position.
constexpr int32_t ZV_POSITION_CENTER = -100000;

struct zvPlayerState {
  char scriptFile[ZV_PATH_SIZE];
  char programPath[ZV_PATH_SIZE];
  char compileTarget[ZV_PATH_SIZE];
  uint32_t modeId;
  int32_t windowed;
  int32_t displayMode;  // 0 none, 2 FULLSCREEN, 6 FAKEFULLSCREEN
  int32_t borderless, sizeable, fixed;
  int32_t backfillKind;
  int32_t backfillStartColor, backfillEndColor;
  int32_t backfillPicX, backfillPicY;
  int32_t hideTitleBar;
  int32_t backfillBrush;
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
  int32_t bestFit, scalePicture;
  int32_t picTransparency;
  char* backfillBrushFile;  // owned
  int32_t depth;
  char title[ZV_TITLE_SIZE];
  int32_t displayDesktop;
  int32_t quiet;
  int32_t noSound;
  int32_t masterVolume;
  int32_t displayWidth, displayHeight;
  int32_t displayColor;
  int32_t displayX, displayY;
  int32_t isApplet;
  int32_t compileOnly;
  int32_t exeType;
  uint8_t* scriptBuffer;  // owned
  uint32_t scriptSize;
  int startDirFd;         // the directory current before the applet's was made current; -1 none
  char message[ZV_MESSAGE_SIZE];
  // What a failed start-up step was about when its message names nothing of
  // its own (a number option and its value, the applet that ends early):
  // the report shows it after the message, in parentheses. Empty: nothing.
  char errorSubject[ZV_PATH_SIZE];
  uint32_t linkedImageBase;
  char appletName[ZV_APPLET_TEXT_SIZE];
  char appletVersion[ZV_APPLET_TEXT_SIZE];
  char appletDescription[ZV_APPLET_TEXT_SIZE];
  int32_t noHide;
  int32_t screenWidth, screenHeight;
  int32_t hidePointer, noModeSwitch;
  zvCommandLineArg* commandLineArgs;
  zvLinkedFileEntry* linkedFiles;  // owned; ends with a null name
  char* linkedFileNames;           // owned
};

// Stores the start-up defaults (everything else stays zero).
void SetPlayerDefaults(zvPlayerState* state);
