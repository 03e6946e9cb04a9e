// What the platform decoders' I/O callbacks share: reads and seeks with the
// host's whence values over a zvChunkFile.
#pragma once

#include <cstdint>

struct zvChunkFile;

// SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1 (nothing moved)
// for a target outside the file.
int64_t SeekDecoderInput(zvChunkFile* file, int64_t offset, int whence);
// Up to n bytes; -1 on a read error.
int64_t ReadDecoderInput(zvChunkFile* file, void* buffer, int64_t n);
