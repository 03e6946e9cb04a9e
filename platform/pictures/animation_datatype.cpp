// Animation-datatype objects over the IFF ANIM reader and giflib.
#include "platform/pictures/animation_datatype.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "pictures/iff_anim.h"
#include "platform/pictures/gif_anim.h"
#include "platform/pictures/gif_screen.h"

// All frames of an animated GIF are decoded when it opens; beyond this many
// bytes of frames it is refused before anything is decoded.
static const uint64_t kMaxGifFrameBytes = (uint64_t)1 << 30;

static bool IsIffAnimHead(const uint8_t* head) {
  return std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "ANIM", 4) == 0;
}

static zvAnimObject* NewIffObject(const char* name) {
  zvAnimReader* opened = nullptr;
  if (OpenIffAnim(name, &opened) != 0) return nullptr;
  zvOwnedIffAnim held(opened);
  zvAnimObject* o = (zvAnimObject*)std::calloc(1, sizeof(zvAnimObject));
  if (o == nullptr) return nullptr;
  zvAnimReader* reader = held.release();
  o->kind = ZV_ANIM_OBJECT_IFF;
  o->reader = reader;
  o->width = reader->width;
  o->height = reader->height;
  o->frames = reader->frameCount;
  o->depth = reader->planeCount;
  // Frames come as the datatype's pictures look.
  reader->argbAsPictures = 1;
  return o;
}

// An animated GIF: at least two images whose frames fit the limits, counted
// by walking its blocks before giflib decodes them.
static zvAnimObject* NewGifObject(zvChunkFile* file, int32_t* error) {
  int32_t width = 0, height = 0;
  uint64_t imagePixels = 0;
  int32_t images = CountGifImages(file, INT32_MAX, &width, &height, &imagePixels);
  if (images < 2 || !BitmapSizeAllowed(width, height)) return nullptr;
  if ((uint64_t)width * (uint64_t)height * 4 * (uint64_t)images > kMaxGifFrameBytes) return nullptr;
  // Images promising more pixels than their data can hold are damaged.
  if (imagePixels > (uint64_t)(file->size < 0 ? 0 : file->size) * kMostGifPixelsPerByte) return nullptr;
  if (SeekChunkFile(file, 0, 1) < 0) return nullptr;
  zvOwnedGifAnim held(OpenGifAnim(file, imagePixels, error));
  if (held == nullptr) return nullptr;
  zvAnimObject* o = (zvAnimObject*)std::calloc(1, sizeof(zvAnimObject));
  if (o == nullptr) return nullptr;
  zvGifAnim* gif = held.release();
  o->kind = ZV_ANIM_OBJECT_GIF;
  o->gif = gif;
  o->width = gif->width;
  o->height = gif->height;
  o->frames = gif->frames;
  o->depth = 8;
  return o;
}

zvAnimObject* NewAnimObject(const char* name, int32_t* error) {
  *error = ZV_ERR_CANNOT_LOAD_ANIM;
  zvChunkFile* file = OpenChunkFile(name, ZV_FILE_READ);
  if (file == nullptr) return nullptr;
  uint8_t head[12] = {0};
  bool iff = ReadChunkFile(file, head, 12) == 12 && IsIffAnimHead(head);
  zvAnimObject* o = nullptr;
  if (!iff && SeekChunkFile(file, 0, 1) >= 0) o = NewGifObject(file, error);
  CloseChunkFile(file);
  return iff ? NewIffObject(name) : o;
}

void DisposeAnimObject(zvAnimObject* o) {
  if (o == nullptr) return;
  if (o->reader != nullptr) CloseIffAnim(o->reader);
  if (o->gif != nullptr) CloseGifAnim(o->gif);
  std::free(o);
}

uint8_t* LoadAnimObjectFrame(zvAnimObject* o, int32_t n) {
  if (o == nullptr || n < 0 || n >= o->frames) return nullptr;
  return o->kind == ZV_ANIM_OBJECT_IFF ? ReadIffAnimFrame(o->reader, n) : ReadGifAnimFrame(o->gif, n);
}

void SetAnimObjectHam(zvAnimObject* o, int32_t ham) {
  if (o != nullptr && o->reader != nullptr) o->reader->argbHam = ham;
}

bool IsAnimationDataType(const char* name) {
  zvChunkFile* file = OpenChunkFile(name, ZV_FILE_READ);
  if (file == nullptr) return false;
  uint8_t head[12] = {0};
  bool yes = ReadChunkFile(file, head, 12) == 12 && IsIffAnimHead(head);
  if (!yes && SeekChunkFile(file, 0, 1) >= 0) {
    int32_t width, height;
    yes = CountGifImages(file, 2, &width, &height) >= 2;
  }
  CloseChunkFile(file);
  return yes;
}
