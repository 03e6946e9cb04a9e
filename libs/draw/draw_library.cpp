// The draw library: vector drawing into the current drawing target with the
// draw style. The shapes themselves are drawn by the shape renderer (gfx/).
#include "gfx/draw_style.h"
#include "libs/draw/draw_commands.h"
#include "libs/draw/draw_constants.h"
#include "libs/libraries.h"
#include "player/runtime.h"

static const zvCommandEntry DrawCommands[] = {
    {"Box", DrawBox},
    {"Plot", DrawPlot},
    {"Ellipse", DrawEllipse},
    {"Line", DrawLine},
    {"Circle", DrawCircle},
    {"Polygon", DrawPolygon},
    {"SetFillStyle", DrawSetFillStyle},
    {"ReadPixel", DrawReadPixel},
    {"Cls", DrawCls},
    {"Arc", DrawArc},
    {"SetFormStyle", DrawSetFormStyle},
    {nullptr, nullptr},
};

int OpenDrawLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, DrawCommands, 0);
  RegisterCommandTable(DrawCommands, "draw");
  RegisterConstants(L, DrawConstants);
  return StartDrawLibrary(L);
}

int StartDrawLibrary(VmThread*) {
  ResetDrawStyle();
  return 0;
}
