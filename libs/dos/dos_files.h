// The dos library's open files: the handle list that OpenFile fills, the
// transfer mode that SetIOMode chooses, and the transfers every file command
// (and the memory-block library's ReadMem and WriteMem) goes through, so that
// a handle's position and size always follow what reached the file.
#pragma once

#include <cstdint>

#include "platform/files/chunk_file.h"

struct VmThread;

enum zvFileHandleMode { ZV_HANDLE_READ = 0, ZV_HANDLE_WRITE = 1, ZV_HANDLE_READWRITE = 2 };
enum zvFileIOModes { IO_BUFFERED = 0, IO_UNBUFFERED = 1 };

struct zvFileHandle {
  zvFileHandle* next;
  int32_t id;        // the number the script chose
  int32_t mode;      // zvFileHandleMode
  int64_t position;  // bytes from the start of the file
  int64_t size;      // the file's length as far as the library knows it
  zvChunkFile* file;
  char* name;        // the name the script opened it by (owned)
};

// The open handles in opening order.
extern zvFileHandle* FileHandleList;
// IO_BUFFERED or IO_UNBUFFERED, for every transfer.
extern int32_t FileIOMode;

// The first handle with the id; null with ErrorArgNumber = id otherwise.
zvFileHandle* FindFileHandle(int32_t id);
// The handle of the id for reading (ZV_HANDLE_READ) or writing
// (ZV_HANDLE_WRITE): null with *code set to ZV_ERR_NO_FILE_HANDLE, or to
// ZV_ERR_WRITE_ONLY / ZV_ERR_READ_ONLY for a handle opened only the other way.
zvFileHandle* TransferHandle(int32_t direction, int32_t id, int32_t* code);
// The handle of the id argument at index: null after setting ErrorArgNumber,
// so the caller returns ZV_ERR_NO_FILE_HANDLE.
zvFileHandle* CheckFileHandleArg(VmThread* L, int index);

// Reads n bytes at the position in the chosen transfer mode. 0, with the
// position advanced by n; or ZV_ERR_SHORT_READ when fewer arrived, with the
// handle and its file's position as they were.
int32_t ReadHandleBytes(zvFileHandle* h, void* buffer, int64_t n);
// Writes n bytes at the position in the chosen transfer mode. The position
// advances by what was written and the size follows it; 0, or ZV_ERR_SHORT_WRITE
// when not everything was written (nothing beyond the largest position a
// file may have is ever written).
int32_t WriteHandleBytes(zvFileHandle* h, const void* buffer, int64_t n);

// Closes every handle's file and frees the handles. A file whose buffered
// bytes cannot be written out, or whose close fails, is a failure of the
// run's end (end_failures.h): 1005 with the file's name.
void CloseAllFileHandles();
// Deletes the files GetTempFileName named and forgets the names.
void DeleteTempFiles();
