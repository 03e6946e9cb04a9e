// Fuzz target: any bytes as an IFF ILBM or PBM picture, decoded from memory
// as the picture loader and the anim reader decode it: the FORM walk, the
// body unpacked, the planes turned into pens (with the mask) or ARGB words,
// the pens through the display palette and HAM. What the parser accepts must
// hold together: sizes within the bitmap limits, a body able to fill the
// picture, a see-through pen among the picture's pens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/error_codes.h"
#include "gfx/bitmap.h"
#include "gfx/pixel_convert.h"
#include "pictures/ilbm.h"

static void Check(bool ok) {
  if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy on the heap, so that any read past the data is seen.
  std::vector<uint8_t> bytes(data, data + size);
  zvIlbmPicture picture;
  int32_t rc = ParseIlbm(bytes.data(), bytes.size(), &picture);
  if (rc != 0) {
    Check(rc == ZV_ERR_CANNOT_LOAD_PICTURE || rc == ZV_ERR_OUT_OF_MEMORY);
    return 0;
  }
  const zvBitmapHeader& h = picture.header;
  Check(BitmapSizeAllowed(h.width, h.height));
  Check(picture.numColors >= 0 && picture.numColors <= 256);
  Check(h.masking != ZV_MASK_TRANSPARENT || h.nPlanes > 8 || h.transparentColor < (1 << h.nPlanes));
  Check(picture.body >= bytes.data() && picture.body + picture.bodySize <= bytes.data() + bytes.size());
  uint64_t need = IlbmUnpackedSize(&picture);
  Check(h.compression == 0 ? need <= picture.bodySize : need <= 64 * (uint64_t)picture.bodySize);

  std::vector<uint8_t> unpacked(IlbmUnpackedSize(&picture));
  if (UnpackIlbmBody(&picture, unpacked.data()) != 0) return 0;
  int32_t maskRow = ((h.width + 15) >> 3) & ~1;
  std::vector<uint8_t> mask((size_t)maskRow * (size_t)h.height);
  std::vector<uint8_t> argb((size_t)h.width * (size_t)h.height * 4);
  if (h.nPlanes <= 8) {
    std::vector<uint8_t> pens((size_t)h.width * (size_t)h.height);
    IlbmBodyToPens(&picture, unpacked.data(), pens.data(), h.width, mask.data(), maskRow);
    uint32_t palette[256];
    IlbmDisplayPalette(&picture, palette);
    PaletteToARGB(pens.data(), argb.data(), palette, h.width, h.height, h.width, IlbmHamCode(&picture));
  } else {
    IlbmBodyToARGB(&picture, unpacked.data(), argb.data(), mask.data(), maskRow);
    if (h.nPlanes == 24)
      for (size_t i = 0; i < argb.size(); i += 4) Check(argb[i] == 0);
  }
  return 0;
}
