// The list records of an applet container.
#include "player/applet_records.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "player/applet_reader.h"
#include "player/broker.h"
#include "player/line_range.h"
#include "player/player_state.h"
#include "player/preload.h"
#include "vm/api.h"
#include "vm/aux_names.h"

enum {
  ZV_PRELOAD_MIN_SIZE = 33,     // type byte and eight words
  ZV_LINE_RANGE_MIN_SIZE = 13,  // three words and a terminator
  ZV_LABEL_MIN_SIZE = 5,        // a word and a terminator
  ZV_LINKED_FILE_MIN_SIZE = 5   // a terminator and a word
};

static void* AllocateZeroed(zvAppletCursor* c, size_t n, size_t size) {
  void* p = std::calloc(n, size);
  if (p == nullptr) FailCursor(c, ZV_ERR_OUT_OF_MEMORY);
  return p;
}

// ---- Preload entries --------------------------------------------------------------

// The name: nameLength bytes at nameOffset, its terminator included; names
// longer than a path are cut.
static void ReadPreloadName(zvAppletCursor* c, zvPreloadEntry* e, uint32_t offset, uint32_t length) {
  if (length == 0 || !CursorHoldsRange(c, offset, length)) return;
  int64_t keep = length < ZV_PATH_SIZE ? length : ZV_PATH_SIZE - 1;
  char* name = static_cast<char*>(AllocateZeroed(c, size_t(keep) + 1, 1));
  if (name == nullptr) return;
  e->name = name;  // owned by the entry from here on
  ReadCursorBytesAt(c, offset, name, keep);
  name[keep] = '\0';
}

static void ReadPreloadEntry(zvAppletRead* r, zvPreloadEntry* e) {
  zvAppletCursor* c = &r->cursor;
  uint8_t type = ReadCursorByte(c);
  if (c->error == 0 && type > ZV_PRELOAD_LAST_TYPE) FailCursor(c, ZV_ERR_UNKNOWN_APPLET_SECTION);
  e->type = type;
  e->id = int32_t(ReadCursorUInt32(c));
  uint32_t nameOffset = ReadCursorUInt32(c);
  uint32_t nameLength = ReadCursorUInt32(c);
  uint32_t dataOffset = ReadCursorUInt32(c);
  uint32_t dataLength = ReadCursorUInt32(c);
  e->transparency = int32_t(ReadCursorUInt32(c));
  e->loadAlpha = int32_t(ReadCursorUInt32(c));
  e->line = int32_t(ReadCursorUInt32(c));
  switch (type) {
    case ZV_PRELOAD_BRUSH:
      e->width = ReadCursorInt16(c);
      e->height = ReadCursorInt16(c);
      e->x = ReadCursorInt16(c);
      e->y = ReadCursorInt16(c);
      e->globalAlpha = ReadCursorInt16(c);
      break;
    case ZV_PRELOAD_ANIM:
      if (r->major > 2) e->fromDisk = ReadCursorByte(c);
      break;
    case ZV_PRELOAD_BUTTON:
      e->buttonX1 = ReadCursorInt16(c);
      e->buttonY1 = ReadCursorInt16(c);
      e->buttonX2 = ReadCursorInt16(c);
      e->buttonY2 = ReadCursorInt16(c);
      break;
    case ZV_PRELOAD_SPRITE:
      e->width = ReadCursorInt16(c);
      e->height = ReadCursorInt16(c);
      e->frames = ReadCursorInt16(c);
      e->framesPerRow = ReadCursorInt16(c);
      e->x = ReadCursorInt16(c);
      e->y = ReadCursorInt16(c);
      break;
    default:
      break;
  }
  if (c->error != 0) return;
  e->nameOffset = int32_t(nameOffset);
  e->nameLength = int32_t(nameLength);
  ReadPreloadName(c, e, nameOffset, nameLength);
  if (dataLength != 0 && CursorHoldsRange(c, dataOffset, dataLength)) {
    e->dataOffset = int32_t(dataOffset);
    e->dataLength = int32_t(dataLength);
  }
}

void ReadPreloadRecord(zvAppletRead* r) {
  zvAppletCursor* c = &r->cursor;
  int32_t count = int32_t(ReadCursorUInt32(c));
  if (count <= 0 || !CursorCanHold(c, count, ZV_PRELOAD_MIN_SIZE)) return;
  FreePreloadList();  // a repeated record replaces the list
  zvPreloadEntry** link = &PreloadList;
  for (int32_t i = 0; i < count && c->error == 0; i++) {
    auto* e = static_cast<zvPreloadEntry*>(AllocateZeroed(c, 1, sizeof(zvPreloadEntry)));
    if (e == nullptr) return;
    *link = e;
    link = &e->next;
    ReadPreloadEntry(r, e);
  }
}

// ---- Line ranges ------------------------------------------------------------------

void ReadLineRangeRecord(zvAppletRead* r) {
  zvAppletCursor* c = &r->cursor;
  int32_t n = int32_t(ReadCursorUInt32(c));
  if (n <= 0 || !CursorCanHold(c, n, ZV_LINE_RANGE_MIN_SIZE)) return;
  FreeLineRangeList();  // a repeated record replaces the list
  zvLineRange* tail = nullptr;
  for (int32_t i = 0; i < n && c->error == 0; i++) {
    auto* range = static_cast<zvLineRange*>(AllocateZeroed(c, 1, sizeof(zvLineRange)));
    if (range == nullptr) return;
    if (tail == nullptr)
      SetAttribute(r->L, ZVA_LINE_RANGES, range);
    else
      tail->next = range;
    tail = range;
    range->first = int32_t(ReadCursorUInt32(c));
    range->last = int32_t(ReadCursorUInt32(c));
    range->base = int32_t(ReadCursorUInt32(c));
    ReadCursorString(c, range->name, sizeof range->name, false);
  }
}

// ---- Labels -----------------------------------------------------------------------

// A new registry table "labels" (also for an empty record), filled with the
// lower-cased name -> instruction index. Runs inside the reader's protected
// call: the table operations may raise.
void ReadLabelRecord(zvAppletRead* r) {
  zvAppletCursor* c = &r->cursor;
  VmThread* L = r->L;
  int32_t count = int32_t(ReadCursorUInt32(c));
  if (c->error != 0) return;
  VmNewTable(L);
  VmPushString(L, "labels");
  VmPushValue(L, -2);
  VmSetTable(L, VM_REGISTRYINDEX);
  if (count > 0 && CursorCanHold(c, count, ZV_LABEL_MIN_SIZE)) {
    char name[ZV_APPLET_LABEL_SIZE];
    for (int32_t i = 0; i < count && c->error == 0; i++) {
      int32_t pc = int32_t(ReadCursorUInt32(c));
      ReadCursorString(c, name, sizeof name, false);
      if (c->error != 0) break;
      AuxPushLowerCase(L, name);
      VmPushNumber(L, pc);
      VmSetTable(L, -3);
    }
  }
  VmPop(L, 1);
}

// ---- Linked files -------------------------------------------------------------------

static void FreeLinkedFiles(zvPlayerState* s) {
  std::free(s->linkedFiles);
  std::free(s->linkedFileNames);
  s->linkedFiles = nullptr;
  s->linkedFileNames = nullptr;
}

// count entries, the total length of their names, and the entries: a name, a size, and either the data at once or (size
// 0xFFFFFFFF) the real size and an offset.
void ReadLinkedFileRecord(zvAppletRead* r) {
  zvAppletCursor* c = &r->cursor;
  zvPlayerState* s = r->state;
  uint32_t count = ReadCursorUInt32(c);
  uint32_t total = ReadCursorUInt32(c);
  if (!CursorCanHold(c, count, ZV_LINKED_FILE_MIN_SIZE) || !CursorCanHold(c, total, 1)) return;
  FreeLinkedFiles(s);  // a repeated record replaces the table
  s->linkedFiles = static_cast<zvLinkedFileEntry*>(AllocateZeroed(c, size_t(count) + 1, sizeof(zvLinkedFileEntry)));
  // Room for the names with their terminators, whether the total counts them or not.
  size_t room = size_t(total) + count + 1;
  s->linkedFileNames = static_cast<char*>(AllocateZeroed(c, room, 1));
  if (c->error != 0) return;
  size_t used = 0;
  for (uint32_t i = 0; i < count && c->error == 0; i++) {
    char* name = s->linkedFileNames + used;
    size_t length = ReadCursorString(c, name, room - used, true);
    uint32_t size = ReadCursorUInt32(c);
    uint32_t offset;
    if (size == 0xFFFFFFFFu) {
      size = ReadCursorUInt32(c);
      offset = ReadCursorUInt32(c);
      CursorHoldsRange(c, offset, size);
    } else {
      offset = uint32_t(c->position - c->base);
      SkipCursor(c, size);
    }
    if (c->error != 0) break;
    used += length + 1;
    s->linkedFiles[i] = {name, int32_t(offset), int32_t(size)};
  }
}
