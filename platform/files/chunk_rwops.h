// An SDL_RWops that reads through a zvChunkFile, so SDL's loaders read plain
// files and sub-file views of linked files alike.
#pragma once

#include <SDL2/SDL_rwops.h>

#include "platform/files/chunk_file.h"

// A read-only stream over the file from its current position. Closing the
// stream frees only the stream; the file stays open. NULL when memory is short.
SDL_RWops* ChunkFileRWops(zvChunkFile* file);
