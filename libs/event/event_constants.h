// The event library's script constants. A header of its own so that the
// test compiler can read the table without linking the library.
#pragma once

#include "objects/bgpic_button.h"
#include "vm/aux.h"

// Label record types; 6 to 14 are also the special labels' modes.
enum zvEventLabelType {
  ZV_LABEL_OVER = 1,
  ZV_LABEL_CLICK = 2,
  ZV_LABEL_KEY = 3,
  ZV_LABEL_RIGHT_CLICK = 5,
  ZV_LABEL_MOVE_WINDOW = 6,
  ZV_LABEL_SIZE_WINDOW = 7,
  ZV_LABEL_INACTIVE_WINDOW = 8,
  ZV_LABEL_ACTIVE_WINDOW = 9,
  ZV_LABEL_CLOSE_WINDOW = 10,
  ZV_MODE_CLICK_ALL = 11,
  ZV_MODE_RIGHT_CLICK_ALL = 12,
  ZV_MODE_OVER_ALL = 13,
  ZV_MODE_KEY_DOWN_ALL = 14
};

enum { ZV_JOY_NO_DIR = 8 };

inline constexpr zvConstantEntry EventConstants[] = {
    {"MOVEWINDOW", nullptr, ZV_LABEL_MOVE_WINDOW},
    {"SIZEWINDOW", nullptr, ZV_LABEL_SIZE_WINDOW},
    {"INACTIVEWINDOW", nullptr, ZV_LABEL_INACTIVE_WINDOW},
    {"ACTIVEWINDOW", nullptr, ZV_LABEL_ACTIVE_WINDOW},
    {"CLOSEWINDOW", nullptr, ZV_LABEL_CLOSE_WINDOW},
    {"ONBUTTONCLICKALL", nullptr, ZV_MODE_CLICK_ALL},
    {"ONBUTTONRIGHTCLICKALL", nullptr, ZV_MODE_RIGHT_CLICK_ALL},
    {"ONBUTTONOVERALL", nullptr, ZV_MODE_OVER_ALL},
    {"ONKEYDOWNALL", nullptr, ZV_MODE_KEY_DOWN_ALL},
    {"ONBUTTONCLICK", nullptr, ZV_LABEL_CLICK},
    {"ONBUTTONOVER", nullptr, ZV_LABEL_OVER},
    {"ONKEYDOWN", nullptr, ZV_LABEL_KEY},
    {"ONBUTTONRIGHTCLICK", nullptr, ZV_LABEL_RIGHT_CLICK},
    {"JOYUP", nullptr, 0},
    {"JOYUPRIGHT", nullptr, 1},
    {"JOYRIGHT", nullptr, 2},
    {"JOYDOWNRIGHT", nullptr, 3},
    {"JOYDOWN", nullptr, 4},
    {"JOYDOWNLEFT", nullptr, 5},
    {"JOYLEFT", nullptr, 6},
    {"JOYUPLEFT", nullptr, 7},
    {"JOYNODIR", nullptr, ZV_JOY_NO_DIR},
    {"SIMPLEBUTTON", nullptr, ZV_SIMPLE_BUTTON},
    {"LAYERBUTTON", nullptr, ZV_LAYER_BUTTON},
    {nullptr, nullptr, 0}};
