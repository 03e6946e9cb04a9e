// The preload list: resources the applet names, to be loaded before the
// script starts. The applet reader builds it; the preload runner executes
// and frees it; the shutdown frees what is left.
#pragma once

#include <cstdint>

enum zvPreloadType : int32_t {
  ZV_PRELOAD_BGPIC = 0,
  ZV_PRELOAD_BRUSH = 1,
  ZV_PRELOAD_ANIM = 2,
  ZV_PRELOAD_MUSIC = 3,
  ZV_PRELOAD_SAMPLE = 4,
  ZV_PRELOAD_BUTTON = 5,
  ZV_PRELOAD_KEYDOWN = 6,
  ZV_PRELOAD_SPRITE = 7,
  ZV_PRELOAD_FILE = 8,
  ZV_PRELOAD_LAST_TYPE = 8
};

// Allocated zero-filled with calloc; name with malloc.
struct zvPreloadEntry {
  zvPreloadEntry* next;
  int32_t type;
  int32_t id;
  char* name;  // owned; the file name, or the key of a key-down entry; null when none
  int32_t nameOffset, nameLength;
  int32_t dataOffset, dataLength;  // dataLength 0: the file is outside the applet
  int32_t transparency;            // -1 none; the runner stores a file entry's open mode here
  int32_t loadAlpha;
  int32_t line;  // the script line that errors of this entry report
  int32_t buttonX1, buttonY1, buttonX2, buttonY2;
  int32_t width, height, x, y;
  int32_t frames, framesPerRow;
  int32_t globalAlpha;  // -1 none (sprites keep 0)
  int32_t cache;        // set by the runner: keep a cached copy
  int32_t cacheAlpha;   // set by the runner: the cached copy includes the alpha channel
  int32_t cachedLoad;   // set by the runner: take the file from the cache
  int32_t fromDisk;     // anim flag
};

extern zvPreloadEntry* PreloadList;

// Frees every entry with its name; PreloadList becomes null.
void FreePreloadList();
