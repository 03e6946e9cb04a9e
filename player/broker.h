// The attribute broker: numbered settings shared between libraries that do
// not know each other. The broker keeps tags 1, 2, 10, 15, 16 and 19 itself
// and offers every other tag to the handler chains.
//
// Every tag carries one payload type (AttrKind), named by both sides: the
// caller through the typed Set/GetAttribute form of that type, the handler
// through the accessor of the same type (AttrNumber, AttrObject, ...). A
// request whose type is not its tag's reaches no handler and counts as not
// taken.
#pragma once

#include <cstdint>
#include <initializer_list>

struct VmThread;
struct zvLineRange;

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

// The payload types.
enum zvAttrKind : uint32_t {
  ZVA_KIND_NONE = 0,         // not a tag
  ZVA_KIND_NUMBER,           // int32_t: 1-11, 15-18, 24
  ZVA_KIND_LINE_RANGES,      // zvLineRange*: 19
  ZVA_KIND_OBJECT,           // zvObjectQuery: 12-14, 20, 21, 25-27 (get only)
  ZVA_KIND_SAMPLE_POSITION,  // zvSamplePosition: 22 (get only)
  ZVA_KIND_MUSIC_FORMAT      // zvMusicFormat: 23 (get only)
};

// A number of a sample or music: the id in, the answer out.
struct zvObjectQuery {
  int32_t id;
  int32_t value;
};

// Where a sample plays: milliseconds into the current pass and the passes
// started before it (both -1 when it does not play).
struct zvSamplePosition {
  int32_t id;
  int32_t ms;
  int32_t passes;
};

// A music's format name; the text belongs to the sound library.
struct zvMusicFormat {
  int32_t id;
  const char* name;
};

// The payload type of a tag (ZVA_KIND_NONE for numbers that are no tag).
zvAttrKind AttrKind(uint32_t tag);

// One tag on its way to a handler. kind is always AttrKind(tag); the member
// of that kind points to the value (set) or the result (get).
struct zvAttrRequest {
  uint32_t tag;
  zvAttrKind kind;
  union {
    int32_t* number;
    zvLineRange** lines;
    zvObjectQuery* object;
    zvSamplePosition* position;
    zvMusicFormat* format;
  };
};

// The handlers' side: the payload when the request carries that type, else null.
inline int32_t* AttrNumber(const zvAttrRequest* r) { return r->kind == ZVA_KIND_NUMBER ? r->number : nullptr; }
inline zvObjectQuery* AttrObject(const zvAttrRequest* r) { return r->kind == ZVA_KIND_OBJECT ? r->object : nullptr; }
inline zvSamplePosition* AttrSamplePosition(const zvAttrRequest* r) {
  return r->kind == ZVA_KIND_SAMPLE_POSITION ? r->position : nullptr;
}
inline zvMusicFormat* AttrMusicFormat(const zvAttrRequest* r) {
  return r->kind == ZVA_KIND_MUSIC_FORMAT ? r->format : nullptr;
}

// A handler returns non-zero when it took the tag.
typedef int (*zvAttrHandler)(VmThread* L, const zvAttrRequest* request);

struct zvAttrHandlerNode {
  zvAttrHandlerNode* next;
  zvAttrHandler handler;
};

// List items of number tags: a value to set, or where a result goes.
struct zvAttrSetting {
  uint32_t tag;
  int32_t value;
};
struct zvAttrResult {
  uint32_t tag;
  int32_t* result;
};

// Lists written in place: SetAttributes(L, {{ZVA_QUIET, 1}, {ZVA_PRELOADING, 0}}).
int SetAttributes(VmThread* L, std::initializer_list<zvAttrSetting> items);
int GetAttributes(VmThread* L, std::initializer_list<zvAttrResult> items);
// Single tags, one form per payload type: 1 when taken, 0 when no one took
// it or the tag's type is another (then nothing is read or written).
int SetAttribute(VmThread* L, uint32_t tag, int32_t value);
int SetAttribute(VmThread* L, uint32_t tag, zvLineRange* value);
int GetAttribute(VmThread* L, uint32_t tag, int32_t* result);
int GetAttribute(VmThread* L, uint32_t tag, zvLineRange** result);
int GetAttribute(VmThread* L, uint32_t tag, zvObjectQuery* query);
int GetAttribute(VmThread* L, uint32_t tag, zvSamplePosition* query);
int GetAttribute(VmThread* L, uint32_t tag, zvMusicFormat* query);

int AddSetHandler(zvAttrHandler handler);
int AddGetHandler(zvAttrHandler handler);
void FreeAttributeHandlers();

// The broker's own settings (process globals).
struct zvBrokerSettings {
  int32_t EventTimeout;        // 1: milliseconds, 1500
  int32_t QuietFlag;           // 2
  int32_t PreloadingFlag;      // 10
  int32_t CallbackDepth;       // 15
  int32_t ExitOnError;         // 16
  zvLineRange* LineRangeList;  // 19
};
extern zvBrokerSettings zvBroker;
// Back to the initial values (start-up and tests).
void ResetBroker();
