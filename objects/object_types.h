// The object-type ids: one numbering for layer kinds, drawing-target kinds,
// move entries and the type arguments of the object commands.
#pragma once

#include <cstdint>

enum zvObjectType : int32_t {
  OBJ_BGPIC = 1,
  OBJ_SAMPLE = 2,
  OBJ_BRUSH = 3,
  OBJ_ANIM = 4,
  OBJ_SNDMODULE = 5,
  OBJ_KEYDOWN = 6,
  OBJ_NOOBJECT = 7,
  OBJ_TEXTOBJECT = 8,
  OBJ_TEXTOUT = 9,
  OBJ_UNDO = 10,
  OBJ_PRINT = 11,
  OBJ_BRUSHPART = 12,
  OBJ_BGPICPART = 13,
  OBJ_BOX = 14,
  OBJ_CIRCLE = 15,
  OBJ_ELLIPSE = 16,
  OBJ_LINE = 17,
  OBJ_PLOT = 18,
  OBJ_MAINWINDOW = 19,
  OBJ_ANIMDISK = 20,
  OBJ_DISPLAY = 21,
  OBJ_LAYER = 22,
  OBJ_HIDEBRUSH = 23,
  OBJ_INSERTBRUSH = 24,
  OBJ_HIDELAYER = 25,
  OBJ_REMOVELAYER = 26,
  OBJ_POLYGON = 27,
  OBJ_MASK = 28,
  OBJ_NEXTFRAME = 29,
  OBJ_ALPHACHANNEL = 30,
  OBJ_ARC = 31,
  OBJ_SPRITE = 32,
  OBJ_MUSIC = 33,
  OBJ_NEXTFRAME2 = 34,
  OBJ_CLIPREGION = 35,
  OBJ_TYPE_COUNT = 36
};

// Names by id; index 0 is the empty string.
extern const char* const ObjectTypeNames[OBJ_TYPE_COUNT];
