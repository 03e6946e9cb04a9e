// The anim-file interface: the flavour's back end opens, the handle's back
// end reads and closes.
#include "platform/pictures/anim_file.h"

#include <cstdlib>

#include "pictures/iff_anim.h"
#include "platform/pictures/anim_datatype.h"
#include "zv_flavour.h"

// The build's flavour fixes the back end. The handle is set to null first, so callers see null
// whenever opening fails.
int32_t OpenAnimFile(const char* name, zvAnimHandle** handle, int32_t* width, int32_t* height,
                     int32_t* frames) {
  *handle = nullptr;
#if defined(ZV_FLAVOUR_MORPHOS)
  return ReaderOpenAnimFile(name, handle, width, height, frames);
#else
  return DatatypeOpenAnimFile(name, handle, width, height, frames);
#endif
}

int32_t IsAnimFile(const char* name) {
#if defined(ZV_FLAVOUR_MORPHOS)
  return ReaderIsAnimFile(name);
#else
  return DatatypeIsAnimFile(name);
#endif
}

uint8_t* ReadAnimFrame(zvAnimHandle* handle, int32_t index) {
  if (handle == nullptr) return nullptr;
  // The kind stored in the handle picks the back end, not the build, so handles from either back
  // end are read. An unknown kind gives NULL.
  switch (handle->kind) {
    case ZV_ANIM_READER: return ReadIffAnimFrame(handle->reader, index);
    case ZV_ANIM_DATATYPE: return DatatypeReadAnimFrame(handle->object, index);
    default: return nullptr;
  }
}

void CloseAnimFile(zvAnimHandle* handle) {
  if (handle == nullptr) return;
  switch (handle->kind) {
    case ZV_ANIM_READER: CloseIffAnim(handle->reader); break;
    case ZV_ANIM_DATATYPE: DatatypeCloseAnimFile(handle->object); break;
    default: break;
  }
  // The handle is freed only after its back end has closed what it points to.
  std::free(handle);
}
