// The file handle every loader of the player reads and writes through. Besides
// plain files it opens read-only views of a slice of another file, named
// ":::chunk<offset>:<size>*<extension>@<host path>", which is how data files
// linked into an applet are read in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct VmThread;

enum zvChunkFileMode { ZV_FILE_READ = 0, ZV_FILE_WRITE = 1, ZV_FILE_READWRITE = 2, ZV_FILE_READ_ANY = 3 };

enum { ZV_CHUNK_BUFFER_SIZE = 4096 };

struct zvChunkFile {
  int fd;
  int32_t isView;      // 1 for a sub-file view
  int32_t viewOffset;  // the view's start in the host file; 0 for plain files
  int32_t size;        // the view's or the file's size; -1 for files opened to write
  int32_t position;    // relative to the view's start
  // The buffer of the buffered calls: read-ahead bytes [bufferPos, bufferFill)
  // that follow position, or bufferFill bytes written but not yet flushed.
  int32_t bufferWrite;  // 1 while the buffer holds unwritten bytes
  int32_t bufferPos, bufferFill;
  // The errno of the first write to the file that fell short (EIO when the
  // host gave none); 0 while every write has been whole. It stays: bytes
  // a failed write dropped are missing whatever is written after them.
  int32_t writeError;
  uint8_t buffer[ZV_CHUNK_BUFFER_SIZE];
};

// The prefix of sub-file view names.
inline constexpr char ZV_CHUNK_PREFIX[] = ":::chunk";
// Room for any name BuildChunkFileName writes, terminator included.
enum { ZV_CHUNK_NAME_SIZE = 1152, ZV_CHUNK_EXTENSION_MAX = 63 };

// Modes: 1 write a new file, 2 read and write (created when missing), 3
// reads any kind of file (a FIFO or a device too, as a script may mean one;
// the open may wait), any other value reads a regular file only, opened
// without waiting (what the player reads for itself). A view name opens only
// for reading, over a regular file. Null on failure.
zvChunkFile* OpenChunkFile(const char* name, int mode);
// A handle for writing over a descriptor the caller opened (the handle
// takes it over and closes it; on failure it is closed at once).
zvChunkFile* WrapChunkFileDescriptor(int fd);
// Writes out buffered bytes and closes the file: 0, or -1 when that write
// or the close itself failed (a host that reports a lost write at the
// close), with writeError set.
int32_t CloseChunkFile(zvChunkFile* file);

// A file held by a scope, closed on every way out of it. Its close reports
// nothing, so it suits files read and writes that have failed already: a
// writer whose bytes count takes the file back with release() and checks
// what CloseChunkFile returns.
struct zvCloseChunkFile {
  void operator()(zvChunkFile* file) const { CloseChunkFile(file); }
};
using zvOwnedChunkFile = std::unique_ptr<zvChunkFile, zvCloseChunkFile>;
// Mode 0 from the current position, 1 from the start, 2 from the end.
// Returns the previous position, or -1 (nothing moved) when the target lies
// before the start of a plain file or the host refuses. A view clamps every
// target to [0, size].
int32_t SeekChunkFile(zvChunkFile* file, int32_t offset, int mode);
// Bytes read (a view's reads end at its end), -1 on a read error.
int32_t ReadChunkFile(zvChunkFile* file, void* buffer, int32_t n);
int32_t ReadChunkFileBuffered(zvChunkFile* file, void* buffer, int32_t n);
// 0..255, or -1 at the end of the file or view.
int32_t GetChunkFileByte(zvChunkFile* file);
// Bytes written, -1 on a write error.
int32_t WriteChunkFile(zvChunkFile* file, const void* buffer, int32_t n);
int32_t WriteChunkFileBuffered(zvChunkFile* file, const void* buffer, int32_t n);
// The byte written (0..255), or -1.
int32_t PutChunkFileByte(zvChunkFile* file, int32_t byte);
// Writes out buffered bytes; 0 or -1.
int32_t FlushChunkFile(zvChunkFile* file);
// The errno of the last write of this thread that fell short, for a report
// that can say why (a file size limit is no full disk).
int ChunkFileWriteError();
int IsChunkFileAtEnd(const zvChunkFile* file);

// Byte-order readers and writers over GetChunkFileByte / PutChunkFileByte.
// A missing byte at the end reads as 0xFF; the 16-bit readers sign-extend.
int32_t ReadBE32(zvChunkFile* file);
int32_t ReadLE32(zvChunkFile* file);
int32_t ReadBE16(zvChunkFile* file);
int32_t ReadLE16(zvChunkFile* file);
void WriteBE32(zvChunkFile* file, uint32_t value);
void WriteBE16(zvChunkFile* file, uint32_t value);


// Copies a file (either may be a view) in 16384-byte blocks. 0, or
// 1000 (no buffer), 1045 (source unreadable), 1052 (destination unwritable),
// with ErrorArgText naming the file.
int32_t CopyFileData(const char* source, const char* destination);
