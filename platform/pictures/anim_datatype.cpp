// Anim files through the animation datatype.
#include "platform/pictures/anim_datatype.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "gfx/bytes.h"
#include "platform/files/chunk_file.h"
#include "platform/pictures/anim_file.h"
#include "platform/pictures/animation_datatype.h"
#include "platform/system/error_args.h"

// Scan positions stop 48 bytes short of the buffer, so the reads at i + 8 to i + 11 stay inside
// it: the last position, 1999, reads up to byte 2010.
enum { SCAN_BYTES = 2048, SCAN_POSITIONS = 2000 };

bool ScanAnimHeader(const char* name, int32_t* dpanFrames, int32_t* ham) {
  *dpanFrames = -1;
  *ham = 0;
  zvOwnedChunkFile file(OpenChunkFile(name, ZV_FILE_READ));
  if (file == nullptr) return false;
  uint8_t kind[8] = {0};
  // Bytes 8..15 hold the outer FORM's type and the name of its first inner chunk, so only an ANIM
  // whose first chunk is a FORM is scanned.
  bool anim = SeekChunkFile(file.get(), 8, 1) >= 0 && ReadChunkFile(file.get(), kind, 8) == 8 &&
              std::memcmp(kind, "ANIMFORM", 8) == 0;
  // calloc zeroes the buffer, so a short read leaves zeros that match no chunk name. Files that
  // are not ANIMs get no buffer and skip the scan, but still return true.
  zvOwnedMemory<uint8_t> held(anim ? (uint8_t*)std::calloc(SCAN_BYTES, 1) : nullptr);
  uint8_t* scan = held.get();
  if (scan != nullptr && ReadChunkFile(file.get(), scan, SCAN_BYTES) >= 0) {
    // Bytes the file does not have read as 0.
    for (int32_t i = 0; i < SCAN_POSITIONS; i++) {
      if (std::memcmp(scan + i, "DPAN", 4) == 0) {
        *dpanFrames = (int32_t)LoadBE16(scan + i + 10);
        // Together with the loop's step this moves 12 bytes on, so the count's own bytes are never
        // tested as a chunk name.
        i += 11;
      } else if (std::memcmp(scan + i, "CAMG", 4) == 0 && (LoadBE32(scan + i + 8) & 0x800)) {
        *ham = 1;
      }
    }
  }
  // Only a file that cannot be opened gives false; a failed scan keeps the defaults -1 and 0.
  return true;
}

int32_t DatatypeOpenAnimFile(const char* name, zvAnimHandle** handle, int32_t* width,
                             int32_t* height, int32_t* frames) {
  SetErrorArgText(name);
  int32_t dpan, ham;
  if (!ScanAnimHeader(name, &dpan, &ham)) return ZV_ERR_CANNOT_READ_FILE;
  // Files linked into the applet are read in place through their view, so no
  // temporary copy is made for the datatype.
  int32_t error = ZV_ERR_CANNOT_LOAD_ANIM;
  zvOwnedAnimObject object(NewAnimObject(name, &error));
  if (object == nullptr) return error;
  zvOwnedDatatypeAnim f(static_cast<zvAnimFile*>(std::calloc(1, sizeof(zvAnimFile))));
  zvOwnedMemory<zvAnimHandle> h(static_cast<zvAnimHandle*>(std::calloc(1, sizeof(zvAnimHandle))));
  // Returning here closes f or frees h, and disposes of the object, which nothing else holds yet.
  if (f == nullptr || h == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  f->object = object.release();
  f->width = f->object->width;
  f->height = f->object->height;
  // A DPAN count overrides the object's count.
  f->frameCount = dpan >= 0 ? dpan : f->object->frames;
  // A HAM file with depth 6 gets code 6, and one with depth 8 gets code 8.
  f->hamCode = ham == 0 ? 0 : f->object->depth < 7 ? 6 : 8;
  SetAnimObjectHam(f->object, f->hamCode);
  // Returning here closes f, and with it the object.
  if (f->frameCount < 1) return ZV_ERR_CANNOT_LOAD_ANIM;
  *width = f->width;
  *height = f->height;
  *frames = f->frameCount;
  h->kind = ZV_ANIM_DATATYPE;
  h->object = f.release();
  *handle = h.release();
  return 0;
}

uint8_t* DatatypeReadAnimFrame(zvAnimFile* f, int32_t index) {
  if (f == nullptr || index < 0 || index >= f->frameCount) return nullptr;
  return LoadAnimObjectFrame(f->object, index);
}

void DatatypeCloseAnimFile(zvAnimFile* f) {
  if (f == nullptr) return;
  DisposeAnimObject(f->object);
  std::free(f);
}

int32_t DatatypeIsAnimFile(const char* name) {
  SetErrorArgText(name);
  return IsAnimationDataType(name) ? 1 : 0;
}
