// The formatter's steps: checks, layout, rendering and placing the picture.
#include "objects/text_format.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/clip.h"
#include "gfx/position.h"
#include "objects/text_objects.h"

// Zero until the target code installs it, so both hooks start out null.
zvTextTarget TextTarget;

namespace {

bool OnlyBlanks(const char* text) {
  for (const char* p = text; *p; p++)
    if (*p != ' ' && *p != '\t' && *p != '\n') return false;
  return true;
}

int32_t CountNewlines(const char* text) {
  int32_t n = 0;
  for (const char* p = text; *p; p++) n += *p == '\n';
  return n;
}

// Hands the picture to the target (which takes it over) or drops it.
int Draw(VmThread* L, int32_t kind, int32_t x, int32_t y, zvTextGraphics* g) {
  if (TextTarget.draw) return TextTarget.draw(L, kind, x, y, g);
  // Without a target the picture is freed here; after Draw the caller never owns g.
  FreeTextGraphics(g);
  return 0;
}

int KeepObject(int32_t id, zvTextGraphics* g) {
  zvTextObject* object = (zvTextObject*)calloc(1, sizeof(zvTextObject));
  if (!object) {
    FreeTextGraphics(g);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  object->bitmap = g->bitmap;
  object->mask = g->mask;
  object->alpha = g->alpha;
  // The width is the picture's visible width, not its bitmap width; with no bitmap the object is 0
  // x 0.
  object->width = g->bitmap ? g->visibleWidth : 0;
  object->height = g->bitmap ? g->height : 0;
  object->id = id;
  *g = {};
  AppendTextObject(object);
  return 0;
}

// Lays out, trims and renders; the runs are freed here.
int Compose(VmThread* L, const char* text, const zvLayoutRequest* request, int32_t align, zvTextLayout* layout,
            zvTextGraphics* g) {
  size_t length = strlen(text);
  size_t brackets = 0;
  // The colour stack gets one slot per '[' plus one, capped at INT32_MAX.
  for (const char* p = text; *p; p++) brackets += *p == '[';
  // Each character appended to the copy consumes at least one character of the text, so length + 1
  // bytes hold it and its terminator.
  char* copy = (char*)malloc(length + 1);
  uint32_t* colours = (uint32_t*)malloc((brackets + 1) * sizeof(uint32_t));
  int error = copy && colours ? 0 : ZV_ERR_OUT_OF_MEMORY;
  zvColourStack stack = {colours, 0, (int32_t)(brackets + 1 > INT32_MAX ? INT32_MAX : brackets + 1)};
  if (!error) error = LayoutText(L, text, request, copy, &stack, layout);
  if (!error) error = TrimLineEnds(&layout->runs, align);
  // When trimming removes every run, RenderTextRuns is skipped and g keeps no bitmap.
  if (!error && layout->runs)
    error = RenderTextRuns(request->startX, request->widthLimit, (TextStyle.styleBits & ZV_STYLE_ANTIALIAS) != 0,
                           align, layout->runs, g);
  // The runs are freed on every path, error or not.
  FreeTextRuns(layout->runs);
  layout->runs = nullptr;
  free(copy);
  free(colours);
  return error;
}

}  // namespace

int FormatText(VmThread* L, int32_t mode, int32_t id, const char* text, int32_t x, int32_t y,
               int32_t width, int32_t align, int tagsDisabled) {
  if (!text) text = "";
  // An antialiased style needs a current font that can antialias.
  if ((TextStyle.styleBits & ZV_STYLE_ANTIALIAS) && (!CurrentFont || !CurrentFont->antialiasCapable))
    return ZV_ERR_NO_ANTIALIAS;
  zvLayoutRequest request = {};
  request.mode = mode;
  request.leftMargin = TextCursor.leftMargin;
  request.tagsDisabled = tagsDisabled;
  request.tabs = &TabStops;
  if (mode == ZV_TEXT_PRINT_MODE) {
    if (!*text) return 0;
    // Print mode lays out relative to the left margin; the margins are inclusive, so 10..109 gives
    // a limit of 100.
    request.startX = TextCursor.x - TextCursor.leftMargin;
    request.widthLimit = TextCursor.rightMargin - TextCursor.leftMargin + 1;
    align = 0;
  } else {
    if (OnlyBlanks(text)) return mode == ZV_TEXT_OBJECT_MODE ? ZV_ERR_EMPTY_TEXT_OBJECT : 0;
    // The old object with this id is freed before layout, so a later error leaves no object under
    // that id.
    if (mode == ZV_TEXT_OBJECT_MODE && FindTextObject(id)) FreeTextObjectById(id);
    request.widthLimit = width;
  }
  // prepare runs before composing, and its error stops everything.
  if (TextTarget.prepare) {
    int error = TextTarget.prepare(L);
    if (error) return error;
  }
  request.style = TextStyle;
  zvTextLayout layout = {};
  zvTextGraphics g = {};
  int error = Compose(L, text, &request, align, &layout, &g);
  if (error) return error;
  bool picture = g.bitmap != nullptr;
  switch (mode) {
    case ZV_TEXT_OBJECT_MODE:
      // A text of tags and blanks makes no object.
      if (!picture) return ZV_ERR_EMPTY_TEXT_OBJECT;
      return KeepObject(id, &g);
    case ZV_TEXT_PRINT_MODE: {
      // The cursor's y is the script's own (Locate does not check it):
      // the lines below it are reckoned in 64 bits and held in range.
      int32_t oldY = TextCursor.y;
      int32_t left = TextCursor.leftMargin;
      // The cursor moves to where the layout ended, even when nothing is drawn.
      TextCursor.x = left + layout.x;
      TextCursor.y = Hold32((int64_t)oldY + layout.line);
      if (!picture) return 0;
      return Draw(L, ZV_LAYER_PRINT, Hold32((int64_t)left + g.offsetX + g.startX), Hold32((int64_t)oldY + g.offsetY),
                  &g);
    }
    default: {
      if (!picture) {
        // With no picture, the cursor still steps down one font height per newline and returns to
        // the left margin.
        for (int32_t n = CountNewlines(text); n > 0; n--) {
          TextCursor.x = TextCursor.leftMargin;
          TextCursor.y = Hold32((int64_t)TextCursor.y + (CurrentFont ? CurrentFont->height : 0));
        }
        return 0;
      }
      // The picture is placed from x and y by its visible width and height, plus its offsets, with
      // the sums held to 32 bits.
      int32_t px = Hold32((int64_t)ResolveX(x, g.visibleWidth, 0) + g.offsetX);
      int32_t py = Hold32((int64_t)ResolveY(y, g.height, 0) + g.offsetY);
      return Draw(L, ZV_LAYER_TEXTOUT, px, py, &g);
    }
  }
}
