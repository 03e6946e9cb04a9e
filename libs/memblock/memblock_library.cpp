// The memblock library: numbered blocks of raw bytes that scripts fill, peek
// and poke as bytes, big-endian 16-bit and 32-bit values or strings, copy
// between blocks, read from and write to the dos library's open files, and
// dump in hex.
//
// Every access is checked in 64 bits as offset >= 0 and offset + width <=
// size, and no command changes a block when it fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "libs/dos/dos_files.h"
#include "libs/libraries.h"
#include "libs/shared/whole_args.h"
#include "libs/system/value_widths.h"
#include "platform/locale/graphic_chars.h"
#include "player/runtime.h"

enum { ZV_WIDTH_STRING = 3 };

struct zvMemBlock {
  zvMemBlock* next;
  int32_t id;
  int64_t size;
  uint8_t* data;  // owned, not cleared
};

static zvMemBlock* MemBlockList = nullptr;

// The block of the id; null with ErrorArgNumber = id otherwise.
static zvMemBlock* FindMemBlock(int32_t id) {
  for (zvMemBlock* b = MemBlockList; b != nullptr; b = b->next) {
    if (b->id == id) return b;
  }
  SetErrorArgNumber(id);
  return nullptr;
}

// True when count bytes from offset lie inside the block.
static bool InBlock(const zvMemBlock* b, int64_t offset, int64_t count) {
  return offset >= 0 && count >= 0 && offset <= b->size && count <= b->size - offset;
}

// A block's bytes are the machine's memory: they count against the script's
// memory budget while the block lives.
static void FreeBlock(VmThread* L, zvMemBlock* b) {
  for (zvMemBlock** link = &MemBlockList; *link != nullptr; link = &(*link)->next) {
    if (*link == b) {
      *link = b->next;
      break;
    }
  }
  VmTryRealloc(L, b->data, size_t(b->size), 0);
  std::free(b);
}

// The width in bytes of a number type, or 0 for any other type.
static int ValueWidth(int64_t type) {
  switch (type) {
    case ZV_WIDTH_LONG: return 4;
    case ZV_WIDTH_SHORT: return 2;
    case ZV_WIDTH_BYTE: return 1;
    default: return 0;
  }
}

static void StoreBigEndian(uint8_t* p, uint32_t value, int width) {
  for (int i = 0; i < width; i++) p[i] = uint8_t(value >> (8 * (width - 1 - i)));
}

static uint32_t LoadBigEndian(const uint8_t* p, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; i++) v = (v << 8) | p[i];
  return v;
}

// AllocMem (id, size): a block with the same id is freed first.
static VmCommandResult AllocMem(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int64_t size = CheckWholeArg(L, 2);
  if (size <= 0 || size > INT32_MAX) return ZV_ERR_WRONG_USAGE;
  if (zvMemBlock* old = FindMemBlock(id)) FreeBlock(L, old);
  zvOwnedMemory<zvMemBlock> block(static_cast<zvMemBlock*>(std::calloc(1, sizeof(zvMemBlock))));
  uint8_t* data = block != nullptr ? static_cast<uint8_t*>(VmTryRealloc(L, nullptr, 0, size_t(size))) : nullptr;
  if (data == nullptr) return ZV_ERR_OUT_OF_MEMORY;  // beyond the budget, or out of memory
  zvMemBlock* b = block.release();
  b->id = id;
  b->size = size;
  b->data = data;
  zvMemBlock** link = &MemBlockList;
  while (*link != nullptr) link = &(*link)->next;
  *link = b;
  return 0;
}

static VmCommandResult FreeMem(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvMemBlock* b = FindMemBlock(CheckIntArg(L, 1));
  if (b == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  FreeBlock(L, b);
  return 0;
}

// Poke (id, offset, value [, type = #LONG]): a string is stored with a
// terminating zero byte.
static VmCommandResult Poke(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1);
  int64_t offset = CheckWholeArg(L, 2);
  int64_t type = GetOptionalWholeArg(L, 4, ZV_WIDTH_LONG);
  zvMemBlock* b = FindMemBlock(id);
  if (b == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  if (offset < 0) return ZV_ERR_OFFSET_RANGE;
  if (type == ZV_WIDTH_STRING) {
    size_t length = 0;
    const char* text = CheckStringArg(L, 3, &length);
    if (!InBlock(b, offset, int64_t(length) + 1)) return ZV_ERR_OFFSET_RANGE;
    std::memcpy(b->data + offset, text, length);
    b->data[offset + int64_t(length)] = 0;
    return 0;
  }
  int width = ValueWidth(type);
  if (width == 0) return ZV_ERR_WRONG_USAGE;
  uint32_t value = uint32_t(CheckIntArg(L, 3));
  if (!InBlock(b, offset, width)) return ZV_ERR_OFFSET_RANGE;
  StoreBigEndian(b->data + offset, value, width);
  return 0;
}

// The bytes from offset up to the first one that is neither graphic nor a
// tab, line feed, carriage return or blank, or up to the end of the block.
static int64_t TextLength(const zvMemBlock* b, int64_t offset) {
  int64_t end = offset;
  while (end < b->size) {
    uint8_t c = b->data[end];
    if (!IsGraphicChar(c) && c != '\t' && c != '\n' && c != '\r' && c != ' ') break;
    end++;
  }
  return end - offset;
}

// Peek (id, offset [, type = #LONG [, length = 0]]): numbers are unsigned;
// a string of length 0 is the text at the offset.
static VmCommandResult Peek(VmThread* L) {
  CheckArgCount(L, 2, 4);
  int32_t id = CheckIntArg(L, 1);
  int64_t offset = CheckWholeArg(L, 2);
  int64_t type = GetOptionalWholeArg(L, 3, ZV_WIDTH_LONG);
  int64_t length = GetOptionalWholeArg(L, 4, 0);
  zvMemBlock* b = FindMemBlock(id);
  if (b == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  if (offset < 0) return ZV_ERR_OFFSET_RANGE;
  if (type == ZV_WIDTH_STRING) {
    if (length < 0) return ZV_ERR_WRONG_USAGE;
    if (length == 0) {
      if (offset >= b->size) return ZV_ERR_OFFSET_RANGE;
      length = TextLength(b, offset);
    } else if (!InBlock(b, offset, length)) {
      return ZV_ERR_OFFSET_RANGE;
    }
    VmPushStringLen(L, reinterpret_cast<const char*>(b->data + offset), size_t(length));
    return 1;
  }
  int width = ValueWidth(type);
  if (width == 0) return ZV_ERR_WRONG_USAGE;
  if (!InBlock(b, offset, width)) return ZV_ERR_OFFSET_RANGE;
  VmPushNumber(L, double(LoadBigEndian(b->data + offset, width)));
  return 1;
}

// FillMem (id, value, count [, offset = 0 [, type = #BYTE]]): count bytes
// of values; 16-bit and 32-bit values need an offset and a count that are
// multiples of their width.
static VmCommandResult FillMem(VmThread* L) {
  CheckArgCount(L, 3, 5);
  int32_t id = CheckIntArg(L, 1);
  uint32_t value = uint32_t(CheckIntArg(L, 2));
  int64_t count = CheckWholeArg(L, 3);
  int64_t offset = GetOptionalWholeArg(L, 4, 0);
  int64_t type = GetOptionalWholeArg(L, 5, ZV_WIDTH_BYTE);
  if (count <= 0) return 0;
  zvMemBlock* b = FindMemBlock(id);
  if (b == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  if (!InBlock(b, offset, count)) return ZV_ERR_OFFSET_RANGE;
  int width = ValueWidth(type);
  if (width == 0 || offset % width != 0 || count % width != 0) return ZV_ERR_WRONG_USAGE;
  for (int64_t at = offset; at < offset + count; at += width) StoreBigEndian(b->data + at, value, width);
  return 0;
}

// CopyMem (source id, destination id, length [, source offset = 0 [,
// destination offset = 0]]), between two different blocks.
static VmCommandResult CopyMem(VmThread* L) {
  CheckArgCount(L, 3, 5);
  int32_t sourceId = CheckIntArg(L, 1);
  int32_t destinationId = CheckIntArg(L, 2);
  int64_t length = CheckWholeArg(L, 3);
  int64_t sourceOffset = GetOptionalWholeArg(L, 4, 0);
  int64_t destinationOffset = GetOptionalWholeArg(L, 5, 0);
  if (length <= 0) return 0;
  if (sourceOffset < 0 || destinationOffset < 0) return ZV_ERR_OFFSET_RANGE;
  if (sourceId == destinationId) return ZV_ERR_WRONG_USAGE;
  zvMemBlock* source = FindMemBlock(sourceId);
  if (source == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  zvMemBlock* destination = FindMemBlock(destinationId);
  if (destination == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  if (!InBlock(source, sourceOffset, length) || !InBlock(destination, destinationOffset, length))
    return ZV_ERR_OFFSET_RANGE;
  std::memcpy(destination->data + destinationOffset, source->data + sourceOffset, size_t(length));
  return 0;
}

struct zvMemTransfer {
  zvFileHandle* file;
  zvMemBlock* block;
  int64_t length, offset;
};

// The arguments of ReadMem and WriteMem (file id, block id, length [, offset
// = 0]); a code, or 0 with t filled. A length of 0 or less: -1, nothing to do.
static int32_t ReadTransferArgs(VmThread* L, zvMemTransfer* t, bool fileFirst) {
  CheckArgCount(L, 3, 4);
  int32_t fileId = CheckIntArg(L, 1);
  int32_t blockId = CheckIntArg(L, 2);
  t->length = CheckWholeArg(L, 3);
  t->offset = GetOptionalWholeArg(L, 4, 0);
  if (t->length <= 0) return -1;
  if (t->offset < 0) return ZV_ERR_WRONG_USAGE;
  if (fileFirst && (t->file = FindFileHandle(fileId)) == nullptr) return ZV_ERR_NO_FILE_HANDLE;
  if ((t->block = FindMemBlock(blockId)) == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  if (!fileFirst && (t->file = FindFileHandle(fileId)) == nullptr) return ZV_ERR_NO_FILE_HANDLE;
  return 0;
}

// ReadMem (file id, block id, length [, offset = 0]): length bytes from the
// file's position into the block, in the dos library's transfer mode. A file
// that does not hold them all gives 1009 with nothing read.
static VmCommandResult ReadMem(VmThread* L) {
  zvMemTransfer t;
  int32_t code = ReadTransferArgs(L, &t, true);
  if (code != 0) return code < 0 ? 0 : code;
  if (t.file->mode == ZV_HANDLE_WRITE) return ZV_ERR_WRITE_ONLY;
  if (!InBlock(t.block, t.offset, t.length)) return ZV_ERR_OFFSET_RANGE;
  if (t.file->size < t.file->position + t.length) return ZV_ERR_SHORT_READ;
  // Read aside first, so that a failed read leaves the block as it was.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size_t(t.length)));
  if (bytes == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  code = ReadHandleBytes(t.file, bytes, t.length);
  if (code == 0) std::memcpy(t.block->data + t.offset, bytes, size_t(t.length));
  std::free(bytes);
  return code;
}

// WriteMem (file id, block id, length [, offset = 0]): length bytes of the
// block at the file's position, in the dos library's transfer mode.
static VmCommandResult WriteMem(VmThread* L) {
  zvMemTransfer t;
  int32_t code = ReadTransferArgs(L, &t, false);
  if (code != 0) return code < 0 ? 0 : code;
  if (t.file->mode == ZV_HANDLE_READ) return ZV_ERR_READ_ONLY;
  if (!InBlock(t.block, t.offset, t.length)) return ZV_ERR_OFFSET_RANGE;
  return WriteHandleBytes(t.file, t.block->data + t.offset, t.length);
}

// One line of the dump: the offset, 16 bytes in hex (blanks for missing
// ones), the same bytes as characters.
static void DumpLine(const uint8_t* p, int64_t offset, int64_t n) {
  std::printf("%.8x: ", unsigned(offset));
  for (int64_t i = 0; i < 16; i++) {
    if (i < n)
      std::printf("%.2x ", unsigned(p[i]));
    else
      std::fputs("   ", stdout);
  }
  for (int64_t i = 0; i < n; i++) std::putchar(IsGraphicChar(p[i]) || p[i] == ' ' ? p[i] : '.');
  std::putchar('\n');
}

// DumpMem (id [, length = 0 [, offset = 0]]): length bytes from the offset
// to standard output; a length of 0 or less dumps the rest of the block.
static VmCommandResult DumpMem(VmThread* L) {
  CheckArgCount(L, 1, 3);
  int32_t id = CheckIntArg(L, 1);
  int64_t length = GetOptionalWholeArg(L, 2, 0);
  int64_t offset = GetOptionalWholeArg(L, 3, 0);
  if (offset < 0) return ZV_ERR_WRONG_USAGE;
  zvMemBlock* b = FindMemBlock(id);
  if (b == nullptr) return ZV_ERR_NO_MEMORY_BLOCK;
  if (length <= 0) length = b->size - offset;
  if (!InBlock(b, offset, length)) return ZV_ERR_OFFSET_RANGE;
  for (int64_t at = offset; at < offset + length; at += 16) {
    int64_t n = offset + length - at;
    DumpLine(b->data + at, at, n < 16 ? n : 16);
  }
  std::fflush(stdout);
  return 0;
}

static const zvCommandEntry MemBlockCommands[] = {
    {"AllocMem", AllocMem}, {"FreeMem", FreeMem}, {"Poke", Poke},
    {"Peek", Peek},         {"FillMem", FillMem}, {"CopyMem", CopyMem},
    {"ReadMem", ReadMem},   {"WriteMem", WriteMem}, {"DumpMem", DumpMem},
    {nullptr, nullptr},
};

int OpenMemBlockLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, MemBlockCommands, 0);
  RegisterCommandTable(MemBlockCommands, "memblock");
  return 0;
}

void CloseMemBlockLibrary(VmThread* L) {
  while (MemBlockList != nullptr) FreeBlock(L, MemBlockList);
}
