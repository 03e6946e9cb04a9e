/*
 * Holds the printable name of each object-type id, indexed by the id itself. Each entry therefore
 * lines up with its enum value.
 */
#include "objects/object_types.h"

// Index 0 stays empty because ids start at 1.
const char* const ObjectTypeNames[OBJ_TYPE_COUNT] = {
    "",          "BGPIC",      "SAMPLE",      "BRUSH",       "ANIM",        "SNDMODULE",  "KEYDOWN",
    "NOOBJECT",  "TEXTOBJECT", "TEXTOUT",     "UNDO",        "PRINT",       "BRUSHPART",  "BGPICPART",
    "BOX",       "CIRCLE",     "ELLIPSE",     "LINE",        "PLOT",        "MAINWINDOW", "ANIMDISK",
    "DISPLAY",   "LAYER",      "HIDEBRUSH",   "INSERTBRUSH", "HIDELAYER",   "REMOVELAYER", "POLYGON",
    "MASK",      "NEXTFRAME",  "ALPHACHANNEL", "ARC",        "SPRITE",      "MUSIC",      "NEXTFRAME2",
    "CLIPREGION"};
