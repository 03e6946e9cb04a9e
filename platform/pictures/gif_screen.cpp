// giflib over a zvChunkFile.
#include "platform/pictures/gif_screen.h"

static int ReadFromFile(GifFileType* gif, GifByteType* out, int n) {
  // A read error reaches giflib as zero bytes read.
  int32_t got = ReadChunkFile((zvChunkFile*)gif->UserData, out, n);
  return got < 0 ? 0 : got;
}

GifFileType* OpenGifOnFile(zvChunkFile* file) {
  int error = 0;
  // The file is giflib's user data, which ReadFromFile casts back.
  return DGifOpen(file, ReadFromFile, &error);
}
