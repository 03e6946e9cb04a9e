// The attribute broker: numbered settings shared between libraries that do
// not know each other. The broker keeps tags 1, 2, 10, 15, 16 and 19 itself
// and offers every other tag to the handler chains.
#pragma once

#include <cstdint>
#include <initializer_list>

struct VmThread;

enum zvAttribute : uint32_t {
  ZVA_END = 0,
  ZVA_EVENT_TIMEOUT = 1,
  ZVA_QUIET = 2,
  ZVA_NOSOUND = 3,
  ZVA_MASTER_VOLUME = 4,
  ZVA_CURSOR_X = 5,
  ZVA_CURSOR_Y = 6,
  ZVA_LEFT_MARGIN = 7,
  ZVA_RIGHT_MARGIN = 8,
  ZVA_MASK_MODE = 9,
  ZVA_PRELOADING = 10,
  ZVA_ALPHA_INTENSITY = 11,
  ZVA_SAMPLE_TYPE = 12,
  ZVA_SAMPLE_DURATION = 13,
  ZVA_SAMPLE_PITCH = 14,
  ZVA_CALLBACK_DEPTH = 15,
  ZVA_EXIT_ON_ERROR = 16,
  ZVA_ON_SAMPLE_LOOP = 17,
  ZVA_ON_SAMPLE_END = 18,
  ZVA_LINE_RANGES = 19,
  ZVA_MUSIC_DURATION = 20,
  ZVA_MUSIC_POSITION = 21,
  ZVA_SAMPLE_POSITION = 22,
  ZVA_MUSIC_FORMAT = 23,
  ZVA_ON_MUSIC_END = 24,
  ZVA_MUSIC_BIT_RATE = 25,
  ZVA_MUSIC_PITCH = 26,
  ZVA_MUSIC_TYPE = 27
};

// A handler returns non-zero when it took the tag. Set handlers receive the
// value; get handlers a pointer to the 32-bit result (cast to uintptr_t).
typedef int (*zvAttrHandler)(VmThread* L, uint32_t tag, uintptr_t value);

struct zvAttrHandlerNode {
  zvAttrHandlerNode* next;
  zvAttrHandler handler;
};

// One tag with its value (set) or result address (get).
struct zvAttrItem {
  uint32_t tag;
  uintptr_t value;
};

// Lists end with a tag of 0. Return the number of tags accepted / answered.
int SetAttributeList(VmThread* L, const zvAttrItem* items);
int GetAttributeList(VmThread* L, const zvAttrItem* items);
// Lists written in place: SetAttributes(L, {{ZVA_QUIET, 1}, {ZVA_PRELOADING, 0}}).
// For gets the value is the result's address (an int32_t*, or a void** for tag 19).
int SetAttributes(VmThread* L, std::initializer_list<zvAttrItem> items);
int GetAttributes(VmThread* L, std::initializer_list<zvAttrItem> items);
// Single-tag shortcuts.
int SetAttribute(VmThread* L, uint32_t tag, uintptr_t value);
int GetAttribute(VmThread* L, uint32_t tag, int32_t* result);

int AddSetHandler(zvAttrHandler handler);
int AddGetHandler(zvAttrHandler handler);
void FreeAttributeHandlers();

// The broker's own settings (process globals).
struct zvBrokerSettings {
  int32_t EventTimeout;     // 1: milliseconds, 1500
  int32_t QuietFlag;        // 2
  int32_t PreloadingFlag;   // 10
  int32_t CallbackDepth;    // 15
  int32_t ExitOnError;      // 16
  void* LineRangeList;      // 19: zvLineRange*
};
extern zvBrokerSettings zvBroker;
// Back to the initial values (start-up and tests).
void ResetBroker();
