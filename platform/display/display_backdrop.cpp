// The backdrop around a display in full screen or with BACKFILL.
#include "base/error_codes.h"
#include "gfx/colour_ops.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "platform/display/display_host.h"
#include "platform/display/display_settings.h"

// Any other kind, BACKFILL_COLOR included, reaches the default case and fills the backdrop with
// the start colour.
enum { ZV_BACKFILL_COLOR = 1, ZV_BACKFILL_GRADIENT = 2, ZV_BACKFILL_TEXTURE = 3, ZV_BACKFILL_PICTURE = 4 };

// PICXPOS/PICYPOS: CENTER, LEFT/TOP, RIGHT/BOTTOM or a plain coordinate.
static int32_t PlacePicture(int32_t value, int32_t picture, int32_t area) {
  switch (value) {
    // For an area of 640 and a picture of 200: CENTER gives 220, and RIGHT gives 440.
    case POS_CENTER: return (area - picture) / 2;
    case POS_LEFT: case POS_TOP: return 0;
    case POS_RIGHT: case POS_BOTTOM: return area - picture;
    default: return value;
  }
}

int OpenBackdropWindow(zvDisplaySettings* state, const zvBitmap* picture, const zvPlane* mask, int32_t width,
                       int32_t height) {
  int code = OpenHostScreen();
  if (code != 0) return code;
  int32_t areaW = 0, areaH = 0;
  GetScreenArea(state, &areaW, &areaH);
  zvBitmap* back = AllocScreenBitmap(areaW, areaH);
  if (back == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  int32_t w = back->Width, h = back->Height;
  // Masking to 24 bits turns -1 into 0xFFFFFF, so the -1 tests below look at the unmasked fields.
  uint32_t start = uint32_t(state->backfillStartColor) & 0xFFFFFF;
  uint32_t end = uint32_t(state->backfillEndColor) & 0xFFFFFF;
  switch (state->backfillKind) {
    case ZV_BACKFILL_GRADIENT: DrawGradient(back, 0, 0, w, h, start, end, 0); break;
    case ZV_BACKFILL_TEXTURE:
      // A texture tiles the picture when there is one, and otherwise the brush.
      if (picture != nullptr) TileBitmap(back, 0, 0, w, h, picture, width, height);
      else TileBrush(back, 0, 0, w, h, state->backfillBrush);
      break;
    case ZV_BACKFILL_PICTURE:
      // Under the picture: a start colour of -1 gives black, an end colour of -1 gives a plain
      // start colour, and otherwise a gradient.
      if (state->backfillStartColor == -1) FillRectRGB(back, 0, 0, w, h, 0);
      else if (state->backfillEndColor == -1) FillRectRGB(back, 0, 0, w, h, start);
      else DrawGradient(back, 0, 0, w, h, start, end, 0);
      if (picture != nullptr && width > 0 && height > 0) {
        // A negative place starts the copy further into the picture; the
        // blit cuts what lies beyond the backdrop.
        int32_t x = PlacePicture(state->backfillPicX, width, w), y = PlacePicture(state->backfillPicY, height, h);
        if (mask != nullptr) BlitMask(picture, 0, 0, back, x, y, width, height, mask);
        else BlitBitmap(picture, 0, 0, back, x, y, width, height);
      }
      break;
    default: FillRectRGB(back, 0, 0, w, h, start); break;
  }
  // The old backdrop is disposed of only after the new one is drawn, so an allocation failure
  // leaves the shown backdrop in place.
  DisposeBitmap(ShownBackfill);
  ShownBackfill = back;
  return 0;
}
