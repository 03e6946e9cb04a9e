// The graphics commands that ask the display host.
#include "gfx/raster.h"
#include "libs/graphics_commands.h"
#include "libs/graphics_constants.h"
#include "objects/draw_target.h"

VmCommandResult DisplayHostAttribute(VmThread* L, int32_t attribute) {
  (void)L;
  (void)attribute;
  // Every attribute is answered with 1080 and nothing is pushed.
  return 1080;
}

int32_t GrabSnapshot(int32_t type, zvBitmap** bitmap, int32_t* width, int32_t* height) {
  switch (type) {
    case SNAP_DISPLAY: {
      // A display snapshot needs a displayed picture, and its size sets the bitmap's size.
      const zvBGPic* shown = FindBGPic(DrawTarget.displayedBGPicId);
      if (shown == nullptr) return ZV_ERR_NO_BGPIC;
      zvBitmap* bm = AllocScreenBitmap(shown->width, shown->height);
      if (bm == nullptr) return ZV_ERR_OUT_OF_MEMORY;
      // With layers off the back store holds the composed display.
      const zvBitmap* from = DrawTarget.doubleBufferOn || DrawTarget.doubleBufferSuspended ? DoubleBufferFront
                                                                                           : DisplayBackStore;
      // Copies the picture's full size from the top-left corner of whichever buffer was chosen
      // above.
      BlitBitmap(from, 0, 0, bm, 0, 0, shown->width, shown->height);
      *bitmap = bm;
      *width = shown->width;
      *height = shown->height;
      return 0;
    }
    // Desktop and window snapshots are not handled here and fall to the usage error, like any
    // other type.
    default: return ZV_ERR_WRONG_USAGE;
  }
}
