// The title bar of a screen of the display's own: across the top of the
// screen, the screen's title in the bar's text colour on its fill, a line
// below; the backdrop begins under it and the display lies over both.
#include "base/error_codes.h"
#include "gfx/raster.h"
#include "platform/display/host_view.h"

void (*ScreenTitleTextHook)(zvBitmap* bar, int32_t x, int32_t y, const char* title, uint32_t colour) = nullptr;

// The text's place in the bar (its left and top borders) and the bar's
// colours: fill, text and the line below.
enum { ZV_BAR_TEXT_LEFT = 5, ZV_BAR_TEXT_TOP = 1 };
static const uint32_t BarFill = 0xFFFFFF, BarText = 0x000000, BarLine = 0x000000;

// Only the own screen the display started on has one: a screen reached by
// a mode switch opens without a title.
int32_t ScreenTitleHeight() {
  const zvHostView& v = HostView;
  return OwnScreenOpen && OwnScreenAtStart && v.composed && v.screenTitleShown ? ZV_SCREEN_TITLE_ROWS : 0;
}

SDL_Rect BackdropRect(const zvHostView* view) {
  int w = 0, h = 0;
  if (view->window != nullptr) SDL_GetWindowSize(view->window, &w, &h);
  const int top = ScreenTitleHeight();
  return SDL_Rect{0, top, w, h - top};
}

int MakeScreenTitle(zvHostView* view) {
  FreeScreenTitle(view, true);
  if (ScreenTitleHeight() == 0 || view->window == nullptr) return 0;
  int w = 0, h = 0;
  SDL_GetWindowSize(view->window, &w, &h);
  zvBitmap* bar = AllocScreenBitmap(w, ZV_SCREEN_TITLE_ROWS);
  if (bar == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  FillRectRGB(bar, 0, 0, w, ZV_SCREEN_BAR_HEIGHT, BarFill);
  FillRectRGB(bar, 0, ZV_SCREEN_BAR_HEIGHT, w, 1, BarLine);
  if (ScreenTitleTextHook != nullptr && view->screenTitle != nullptr && view->screenTitle[0] != '\0')
    ScreenTitleTextHook(bar, ZV_BAR_TEXT_LEFT, ZV_BAR_TEXT_TOP, view->screenTitle, BarText);
  view->titleBar = bar;
  if (view->renderer == nullptr) return 0;
  view->titleTexture = SDL_CreateTexture(view->renderer, ScreenTextureFormat(), SDL_TEXTUREACCESS_STATIC, w,
                                         ZV_SCREEN_TITLE_ROWS);
  if (view->titleTexture == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  SDL_SetTextureBlendMode(view->titleTexture, SDL_BLENDMODE_NONE);
  SDL_UpdateTexture(view->titleTexture, nullptr, bar->Planes[0], bar->BytesPerRow);
  return 0;
}

void FreeScreenTitle(zvHostView* view, bool destroyTexture) {
  if (view->titleTexture != nullptr && destroyTexture) SDL_DestroyTexture(view->titleTexture);
  view->titleTexture = nullptr;
  DisposeBitmap(view->titleBar);
  view->titleBar = nullptr;
}

void PresentScreenTitle(zvHostView* view) {
  if (view->titleTexture == nullptr || view->titleBar == nullptr || ScreenTitleHeight() == 0) return;
  SDL_Rect to{0, 0, view->titleBar->Width, view->titleBar->Height};
  SDL_RenderCopy(view->renderer, view->titleTexture, nullptr, &to);
}
