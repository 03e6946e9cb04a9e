// The system library's script constants. A header of its own so that the
// test compiler can read the table without linking the library.
#pragma once

#include "libs/system/value_widths.h"
#include "platform/system/memory_info.h"
#include "vm/aux.h"

// The values the commands compare their arguments with.
enum zvSystemConstant {
  ZV_UNIT_SECONDS = 0,
  ZV_UNIT_MILLISECONDS = 1,
  ZV_UNIT_TICKS = 2,
  ZV_DATE_YEAR = 0,
  ZV_DATE_MONTH = 1,
  ZV_DATE_DAY = 2,
  ZV_DATE_CLOCK = 3,  // #DATETIME: hhmmss
  ZV_TYPE_NIL = 0,
  ZV_TYPE_NUMBER = 2,
  ZV_TYPE_STRING = 3,
  ZV_TYPE_TABLE = 4,
  ZV_TYPE_FUNCTION = 5,
  ZV_TYPE_OTHER = -1,
  ZV_PRGTYPE_SCRIPT = 0,
  ZV_PRGTYPE_APPLET = 1,
  ZV_PRGTYPE_PROGRAM = 2
};

inline constexpr zvConstantEntry SystemConstants[] = {
    {"SECONDS", nullptr, ZV_UNIT_SECONDS},
    {"MILLISECONDS", nullptr, ZV_UNIT_MILLISECONDS},
    {"TICKS", nullptr, ZV_UNIT_TICKS},
    {"DATEYEAR", nullptr, ZV_DATE_YEAR},
    {"DATEMONTH", nullptr, ZV_DATE_MONTH},
    {"DATEDAY", nullptr, ZV_DATE_DAY},
    {"DATETIME", nullptr, ZV_DATE_CLOCK},
    {"CHIPMEMORY", nullptr, ZV_CHIP_MEMORY},
    {"FASTMEMORY", nullptr, ZV_FAST_MEMORY},
    {"NIL", nullptr, ZV_TYPE_NIL},
    {"REQ_NORMAL", nullptr, 0},
    {"REQ_MULTISELECT", nullptr, 1},
    {"REQ_SAVEMODE", nullptr, 2},
    {"STRING", nullptr, ZV_TYPE_STRING},
    {"LONG", nullptr, ZV_WIDTH_LONG},
    {"FLOAT", nullptr, 1},
    {"INTEGER", nullptr, 1},
    {"NUMBER", nullptr, ZV_TYPE_NUMBER},
    {"FUNCTION", nullptr, ZV_TYPE_FUNCTION},
    {"TABLE", nullptr, ZV_TYPE_TABLE},
    {"BYTE", nullptr, ZV_WIDTH_BYTE},
    {"SHORT", nullptr, ZV_WIDTH_SHORT},
    {"WORD", nullptr, ZV_WIDTH_SHORT},
    {"PRGTYPE_SCRIPT", nullptr, ZV_PRGTYPE_SCRIPT},
    {"PRGTYPE_APPLET", nullptr, ZV_PRGTYPE_APPLET},
    {"PRGTYPE_PROGRAM", nullptr, ZV_PRGTYPE_PROGRAM},
    {nullptr, nullptr, 0},
};
