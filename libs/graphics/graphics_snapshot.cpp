// SaveSnapshot: the window, the display or the desktop saved as BMP or PNG.
#include "libs/graphics/graphics_commands.h"
#include "libs/graphics/graphics_constants.h"
#include "libs/shared/image_writer.h"
#include "player/runtime.h"

VmCommandResult SaveSnapshot(VmThread* L) {
  CheckArgCount(L, 1, 3);
  const char* name = CheckStringArg(L, 1, nullptr);
  // By default the window is saved as BMP.
  int32_t type = GetOptionalIntArg(L, 2, SNAP_WINDOW);
  int32_t format = GetOptionalIntArg(L, 3, IMGFMT_BMP);
  zvBitmap* bitmap = nullptr;
  int32_t width = 0, height = 0;
  int32_t code = GrabSnapshot(type, &bitmap, &width, &height);
  // When the grab fails there is no bitmap to free, so its code is returned directly.
  if (code != 0) return code;
  code = SaveImageFile(format, bitmap, width, height, name, nullptr, 0, nullptr);
  // The bitmap is disposed whether or not the save worked, and the save's code becomes the result.
  DisposeBitmap(bitmap);
  return code;
}
