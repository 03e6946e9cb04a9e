// Bytecode chunks: the header, the buffered input stream over a reader
// callback, and the loader that builds and verifies the tree of prototypes.
//
// A chunk is a 21-byte header followed by the main function:
//   ESC "ZVB", a byte-order byte (0 big-endian, anything else little-endian),
//   eight size bytes (4 4 4 6 8 9 9 8), an 8-byte test number (31415926.x).
// Function: source name (string), line defined (int32), upvalue count,
//   parameter count, vararg flag, register count (one byte each), then
//   counted line info, locals, upvalue names, constants, nested functions
//   and code. A string is a uint32 length counting one terminating byte
//   (0: no string) followed by that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/state.h"

enum {
  VM_CHUNK_HEADER_SIZE = 21,
  VM_CHUNK_SIGNATURE_SIZE = 4,
  VM_CHUNK_SIZE_BYTES = 8,
  VM_CHUNK_MAX_NESTING = 200,   // nested function levels below the main function
  // Smallest encoded function: source length, line defined, four bytes and
  // six counts.
  VM_CHUNK_MIN_FUNCTION_SIZE = 4 + 4 + 4 + 6 * 4,
  // Smallest encoded local: name length and two positions.
  VM_CHUNK_MIN_LOCAL_SIZE = 4 + 4 + 4
};

// Constant type bytes.
enum { VM_CHUNK_CONST_NIL = 0, VM_CHUNK_CONST_NUMBER = 3, VM_CHUNK_CONST_STRING = 4 };

inline constexpr uint8_t VmChunkSignature[VM_CHUNK_SIGNATURE_SIZE] = {0x1B, 'Z', 'V', 'B'};
// Integer, length field, instruction, opcode bits, A bits, B bits, C bits, number.
inline constexpr uint8_t VmChunkSizes[VM_CHUNK_SIZE_BYTES] = {4, 4, 4, 6, 8, 9, 9, 8};
// The number a writer stores; a reader accepts any whose integer part is 31415926.
inline constexpr double VmChunkTestNumber = 31415926.535897932;

// Returns the next block of chunk bytes and stores its size, or returns null
// (or stores 0) at the end of the input. A block stays valid until the next
// call.
typedef const char* (*VmChunkReader)(VmThread* L, void* data, size_t* size);

// Bytes pulled ahead of the reader, kept so that a count can be checked
// against the input before anything is allocated for it.
struct VmChunkBuffer {
  char* bytes;
  size_t size;  // allocated
};

// The buffered input of one load.
struct VmChunkStream {
  size_t left;              // bytes left in the current block
  const char* position;     // next byte of the current block
  VmChunkReader reader;
  void* data;               // the reader's data
  const char* name;         // chunk name, for messages
  VmThread* L;
  VmChunkBuffer* buffer;    // look-ahead storage (set by UndumpChunk)
  bool inBuffer;            // the current block is the look-ahead buffer
  bool ended;               // the reader has reported the end
};

// ---- Stream -------------------------------------------------------------------

void VmStreamInit(VmChunkStream* z, VmThread* L, VmChunkReader reader, void* data, const char* name);
// The next byte without consuming it, or -1 at the end of the input.
int VmStreamPeek(VmChunkStream* z);
// Asks the reader for the next block; returns its first byte (consumed) or -1.
int VmStreamFill(VmChunkStream* z);
// Copies n bytes across as many blocks as needed; returns the bytes left unread
// (0 on success).
size_t VmStreamRead(VmChunkStream* z, void* destination, size_t n);
// Makes sure at least n more bytes can be read, pulling blocks from the reader
// into the look-ahead buffer (growing with the bytes actually delivered, never
// with n). Returns 0 when the input ends first (or no buffer is attached).
// Raises 1000 when the buffer cannot grow.
int VmStreamEnsure(VmChunkStream* z, uint64_t n);
// Frees the look-ahead buffer.
void VmFreeChunkBuffer(VmThread* L, VmChunkBuffer* buffer);

// ---- Loader ---------------------------------------------------------------------

// Reads one chunk. On success pushes the main function as a script closure
// without upvalues over the thread's globals and returns 0; otherwise returns
// the error code and pushes nothing. A null name is taken as "?".
int32_t VmLoadChunk(VmThread* L, VmChunkReader reader, void* data, const char* name);

// State of one load (inside the protected run).
struct VmLoadState {
  VmThread* L;
  VmChunkStream* z;
  bool littleEndian;  // byte order of every multi-byte field after the header's
  int depth;   // nesting level of the function being read (main: 0)
};

// Reads the header and the main function; raises on every error.
VmProto* UndumpChunk(VmThread* L, VmChunkStream* z, VmChunkBuffer* buffer);
// Reads one function and its nested functions, then verifies its code.
VmProto* VmLoadFunction(VmLoadState* S, VmString* parentSource);
// Reads one string: null for length 0.
VmString* VmLoadString(VmLoadState* S);
