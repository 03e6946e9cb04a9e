// The dispatcher's order of work: queued entries, global handlers, label
// records and callback buttons turned into callbacks and label jumps, and
// what is left in the queue afterwards.
#include <gtest/gtest.h>

#include "objects/draw_target.h"
#include "player/event_queue.h"
#include "tests/libs/support/event_machine.h"

namespace {

using Entries = std::vector<std::array<int32_t, 4>>;

// Every run records what its callbacks and labels saw in the global log. A
// time-out far ahead ends a wait that would otherwise find nothing ("T,").
const char* kPrologue = R"(
log = ""
function rec(m) log = log .. m.action .. "," end
function key(m) log = log .. m.action .. "[" .. m.key .. "]," end
function ud(m) log = log .. m.action .. ":" .. m.userdata .. "," end
function guard(m) log = log .. "T," end
SetTimeout(99, guard, 60000)
)";

// Appends end and returns before the labels, so label bodies run only through jumps made by the
// dispatcher; each logs its mark and returns with gosub to resume after the WaitEvent. In the ALL
// modes GetEventCode() gives the record's id, so button 7 logs CALL7.
const char* kEpilogue = R"(
log = log .. "end"
return
::onbuttonclick1::
log = log .. "L1,"
return gosub
::onbuttonrightclick1::
log = log .. "R1,"
return gosub
::onkeydown1::
log = log .. "K1,"
return gosub
::onkeydownall::
log = log .. "KALL" .. GetEventCode() .. ","
return gosub
::onbuttonclickall::
log = log .. "CALL" .. GetEventCode() .. ","
return gosub
)";

// One row of the dispatch table. As the expected logs read them, {1, 5, 5, 1} is a left press at
// 5, 5 and {1, 5, 5, 0} its release, a first value of 2 is the right button, and {3, 1, 0, 97} is
// key 97 going down while {3, 0, 0, 97} is its release.
struct DispatchCase {
  const char* what;
  const char* setup;  // script before the waits
  Entries queue;
  // Number of WaitEvent lines appended after the setup; 0 where the setup waits from inside a
  // function.
  int waits;
  const char* log;
  // Compared with EventQueue.count afterwards: a label jump drops its entry and every older one,
  // so in the second case the newer key entry stays queued.
  int left;  // entries still queued
};

class EventDispatch : public EventMachine {};

TEST_F(EventDispatch, QueueHandlersAndLabelsGiveTheirCallbacksInOrder) {
  // Window kinds 4 to 10 come out as MoveWindow, SizeWindow, InactiveWindow, CloseWindow,
  // ActiveWindow, HideWindow, ShowWindow in that order. With SetEventTimeout(1000) and a 1500 ms
  // wait the queued a is stale and only the fresh b reaches the handler. A wait inside a function
  // treats a matching label as absent, so the handler runs and the function returns to log back.
  const DispatchCase cases[] = {
    {"handlers run in queue order and consume every entry",
     "InstallEventHandler({onkeydown = key, onmousedown = rec, onmouseup = rec})",
     {{3, 1, 0, 97}, {1, 5, 5, 1}, {2, 5, 5, 1}, {1, 5, 5, 0}}, 1, "OnKeyDown[a],OnMouseDown,OnMouseUp,end", 0},
    {"a label event discards its entry and all older ones",
     "InstallEventHandler({onkeydown = key})\nCreateButton(1, 0, 0, 10, 10)",
     {{3, 1, 0, 97}, {1, 5, 5, 1}, {3, 1, 0, 98}}, 1, "L1,end", 1},
    {"a click outside the record is no label event",
     "InstallEventHandler({onmousedown = rec})\nCreateButton(1, 0, 0, 10, 10)",
     {{1, 11, 5, 1}}, 1, "OnMouseDown,end", 0},
    {"a record whose label the script lacks still lets the handlers run",
     "InstallEventHandler({onmousedown = rec})\nCreateButton(3, 0, 0, 10, 10)",
     {{1, 5, 5, 1}}, 1, "OnMouseDown,end", 0},
    {"the older of two records with one id matches first",
     "CreateButton(1, 0, 0, 10, 10)\nCreateButton(1, 100, 100, 110, 110)",
     {{1, 105, 105, 1}}, 1, "L1,end", 0},
    {"right clicks match right-click records only",
     "CreateButton(1, 0, 0, 10, 10)", {{2, 5, 5, 1}}, 1, "R1,end", 0},
    {"key records ignore case", "CreateKeyDown(1, \"A\")", {{3, 1, 0, 97}}, 1, "K1,end", 0},
    {"key records take key names", "CreateKeyDown(1, \"esc\")", {{3, 1, 0, 275}}, 1, "K1,end", 0},
    {"a key release is no key event", "CreateKeyDown(1, \"a\")\nInstallEventHandler({onkeyup = key})",
     {{3, 0, 0, 97}}, 1, "OnKeyUp[a],end", 0},
    {"in the ALL mode every click record jumps to one label",
     "EnableEvent(#ONBUTTONCLICKALL, 0)\nCreateButton(7, 0, 0, 10, 10)", {{1, 5, 5, 1}}, 1, "CALL7,end", 0},
    {"in the key ALL mode every key record jumps to one label",
     "EnableEvent(#ONKEYDOWNALL, 0)\nCreateKeyDown(4, \"x\")", {{3, 1, 0, 120}}, 1, "KALL4,end", 0},
    {"ClearEvents leaves the ALL modes on",
     "EnableEvent(#ONBUTTONCLICKALL, 0)\nClearEvents()\nCreateButton(2, 0, 0, 10, 10)", {{1, 5, 5, 1}}, 1,
     "CALL2,end", 0},
    {"a disabled record does not match",
     "InstallEventHandler({onmousedown = rec})\nCreateButton(1, 0, 0, 10, 10)\nDisableEvent(#ONBUTTONCLICK, 1)",
     {{1, 5, 5, 1}}, 1, "OnMouseDown,end", 0},
    {"DisableEvent disables only the first record of an id",
     "CreateButton(1, 0, 0, 10, 10)\nCreateButton(1, 0, 0, 10, 10)\nDisableEvent(#ONBUTTONCLICK, 1)",
     {{1, 5, 5, 1}}, 1, "L1,end", 0},
    {"RemoveButton removes the records of an id",
     "InstallEventHandler({onmousedown = rec})\nCreateButton(1, 0, 0, 10, 10)\nRemoveButton(1)",
     {{1, 5, 5, 1}}, 1, "OnMouseDown,end", 0},
    {"ModifyButton moves the records",
     "CreateButton(1, 0, 0, 10, 10)\nModifyButton(1, 50, 50, 60, 60)", {{1, 55, 55, 1}}, 1, "L1,end", 0},
    {"ModifyKeyDown changes the key", "CreateKeyDown(1, \"a\")\nModifyKeyDown(1, \"F3\")",
     {{3, 1, 0, 97}, {3, 1, 0, 263}}, 1, "K1,end", 0},
    {"handler keys: tab, return, enter, space, names, characters",
     "InstallEventHandler({onkeydown = key})",
     {{3, 1, 0, 272}, {3, 1, 0, 274}, {3, 1, 0, 273}, {3, 1, 0, 276}, {3, 1, 0, 275}, {3, 1, 0, 290}, {3, 1, 0, 65}},
     1, "OnKeyDown[        ],OnKeyDown[\n],OnKeyDown[\n],OnKeyDown[ ],OnKeyDown[ESC],OnKeyDown[F16],OnKeyDown[A],end", 0},
    {"window events reach their handlers",
     "InstallEventHandler({movewindow = rec, sizewindow = rec, closewindow = rec, activewindow = rec, "
     "inactivewindow = rec, hidewindow = rec, showwindow = rec})",
     {{4, 0, 0, 0}, {5, 0, 0, 0}, {6, 0, 0, 0}, {7, 0, 0, 0}, {8, 0, 0, 0}, {9, 0, 0, 0}, {10, 0, 0, 0}}, 1,
     "MoveWindow,SizeWindow,InactiveWindow,CloseWindow,ActiveWindow,HideWindow,ShowWindow,end", 0},
    {"a number removes a handler, a nil leaves it",
     "InstallEventHandler({onmousedown = rec, onmouseup = rec})\nInstallEventHandler({onmousedown = 0})",
     {{1, 5, 5, 1}, {1, 5, 5, 0}}, 1, "OnMouseUp,end", 0},
    {"entries older than the event time-out reach no handler",
     "InstallEventHandler({onkeydown = key})\nSetEventTimeout(1000)\nWait(1500, #MILLISECONDS)\n"
     "QueueKey(98)",
     {{3, 1, 0, 97}}, 1, "OnKeyDown[b],end", 0},
    {"every global handler gets the userdata", "InstallEventHandler({onrightmousedown = ud}, \"u\")",
     {{2, 1, 1, 1}}, 1, "OnRightMouseDown:u,end", 0},
    {"a label found from inside a function is treated as absent",
     "InstallEventHandler({onmousedown = rec})\nCreateButton(1, 0, 0, 10, 10)\n"
     "function waiter() WaitEvent() end\nwaiter()\nlog = log .. \"back,\"",
     {{1, 5, 5, 1}}, 0, "OnMouseDown,back,end", 0},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Restarts the fixture so records, handlers, ALL modes and leftover entries from the previous
    // case cannot carry into this one.
    TearDown();
    SetUp();
    // Entries are queued before the script runs, so the first WaitEvent already sees all of them
    // in order.
    Queue(c.queue);
    std::string source = std::string(kPrologue) + c.setup + "\n";
    for (int i = 0; i < c.waits; i++) source += "WaitEvent()\n";
    ASSERT_EQ(RunWithLabels(source + kEpilogue), 0);
    EXPECT_EQ(GlobalBytes("log"), ZStr(c.log));
    EXPECT_EQ(EventQueue.count, c.left);
  }
}

// Button 1 spans 20, 20 to 49, 49, and buttons 2 and 4 lie over it; 3 is made over 2 and then
// deleted. A press at 45, 45 falls inside 1, 2 and the deleted 3, and the newest live one, 2, is
// hit; at 27, 27 button 4 beats 1.
TEST_F(EventDispatch, CallbackButtonsTrackPressesAndReleases) {
  struct Case {
    const char* what;
    Entries queue;
    int waits;
    const char* log;
  } cases[] = {
    {"press and release on the button", {{1, 21, 21, 1}, {1, 22, 22, 0}}, 1, "down1,up1,end"},
    {"a release outside only clears the pressed flag", {{1, 21, 21, 1}, {1, 90, 90, 0}, {1, 21, 21, 0}}, 1,
     "down1,end"},
    {"the newest of two overlapping buttons is hit", {{1, 27, 27, 1}}, 1, "down4,end"},
    {"a deleted button is not hit, the one below it is", {{1, 45, 45, 1}}, 1, "down2,end"},
    {"right presses carry the right flag", {{2, 21, 21, 1}, {2, 21, 21, 0}}, 1, "rdown1:1,rup1:0,end"},
    {"a disabled button is not hit", {{1, 21, 21, 1}}, 0, "end"},
  };
  const char* setup = R"(
function down(m) log = log .. "down" .. m.id .. "," end
function up(m) log = log .. "up" .. m.id .. "," end
function rdown(m) log = log .. "rdown" .. m.id .. ":" .. m.rightmousedown .. "," end
function rup(m) log = log .. "rup" .. m.id .. ":" .. m.rightmousedown .. "," end
local h = {onmousedown = down, onmouseup = up, onrightmousedown = rdown, onrightmouseup = rup}
MakeButton(1, #SIMPLEBUTTON, 20, 20, 30, 30, h)
MakeButton(2, #SIMPLEBUTTON, 40, 40, 10, 10, h)
MakeButton(3, #SIMPLEBUTTON, 42, 42, 10, 10, h)
DeleteButton(3)
MakeButton(4, #SIMPLEBUTTON, 25, 25, 10, 10, h)
)";
  // A release away from the pressed button clears its pressed flag without an up callback, so the
  // later release back on it logs nothing either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Queue(c.queue);
    std::string source = std::string(kPrologue) + setup;
    // For the disabled case the script disables button 1, spends one wait on the press and clears
    // the log, so only end is expected; waits is 0 because that wait is written here.
    if (c.waits == 0) source += "DisableButton(1)\nWaitEvent()\nlog = \"\"\n";
    for (int i = 0; i < c.waits; i++) source += "WaitEvent()\n";
    ASSERT_EQ(RunWithLabels(source + kEpilogue), 0);
    EXPECT_EQ(GlobalBytes("log"), ZStr(c.log));
  }
}

TEST_F(EventDispatch, AButtonMessageDescribesTheButton) {
  // The pointer rests at 0, 0 without a window: the button there is hovered.
  ASSERT_EQ(RunWithLabels(std::string(kPrologue) + R"(
function over(m)
  log = m.action .. " " .. m.id .. " " .. m.x .. " " .. m.y .. " " .. m.width .. " " .. m.height .. " " .. m.userdata
end
MakeButton(5, #SIMPLEBUTTON, 0, 0, 7, 3, {onmouseover = over}, "ud")
WaitEvent()
)"),
            0);
  // The message carries the button's id, its top left corner, the width and height given to
  // MakeButton, and the userdata string passed as its last argument.
  EXPECT_EQ(GlobalBytes("log"), ZStr("OnMouseOver 5 0 0 7 3 ud"));
}

// Waiting again while a handler callback runs is refused: the outer run returns 1055 for both
// WaitEvent and WhileMouseOn.
TEST_F(EventDispatch, WaitingFromInsideACallbackIsWrongUsage) {
  for (const char* call : {"WaitEvent()", "WhileMouseOn()"}) {
    SCOPED_TRACE(call);
    TearDown();
    SetUp();
    Queue({{3, 1, 0, 97}});
    std::string source = std::string("function k(m) ") + call + " end\nInstallEventHandler({onkeydown = k})\nWaitEvent()\n";
    EXPECT_EQ(RunWithLabels(source), 1055);
  }
}

// Zero size, an empty handler table or an unknown type give 1055; a handler argument that is not a
// table gives 1139 and a handler that is not a function 1184; a LAYERBUTTON call short of
// arguments gives 1081; ids with no button give 1187; empty or unknown key names give 1055, F17
// being unknown.
TEST_F(EventDispatch, ButtonCommandsCheckTheirArguments) {
  struct Case {
    const char* call;
    int32_t code;
  } cases[] = {
    {"MakeButton(1, #SIMPLEBUTTON, 0, 0, 0, 5, {onmousedown = f})", 1055},
    {"MakeButton(1, #SIMPLEBUTTON, 0, 0, 5, 5, {})", 1055},
    {"MakeButton(1, #SIMPLEBUTTON, 0, 0, 5, 5, 3)", 1139},
    {"MakeButton(1, #SIMPLEBUTTON, 0, 0, 5, 5, {onmousedown = 3})", 1184},
    {"MakeButton(1, 7, 0, 0, 5, 5, {onmousedown = f})", 1055},
    {"MakeButton(1, #LAYERBUTTON, 1, 0, 0, {onmousedown = f})", 1081},
    {"DeleteButton(4)", 1187},
    {"EnableButton(4)", 1187},
    {"DisableButton(4)", 1187},
    {"IsKeyDown(\"\")", 1055},
    {"IsKeyDown(\"F17\")", 1055},
    {"WaitKeyDown(\"nokey\")", 1055},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // f is defined first so the handler tables name a real function and only the argument under
    // test can fail.
    EXPECT_EQ(RunWithLabels(std::string("function f() end\n") + c.call + "\n"), c.code);
  }
}

// Buttons live on the background picture of the current target: in a brush the commands fail with
// 1190, and a button made while picture 2 is selected is absent from the display's picture 1, so
// deleting it gives 1187 and a click there only lets the guard time-out log T.
TEST_F(EventDispatch, ButtonsBelongToTheTargetsBackgroundPicture) {
  struct Case {
    const char* script;
    Entries queue;
    int32_t code;
    const char* log;
  } cases[] = {
    {"SelectBrush(1)\nMakeButton(1, #SIMPLEBUTTON, 0, 0, 5, 5, {onmousedown = f})", {}, 1190, ""},
    {"SelectBrush(1)\nDeleteButton(1)", {}, 1190, ""},
    // Made on picture 2 while it is selected: the display's picture has none.
    {"SelectBGPic(2)\nMakeButton(1, #SIMPLEBUTTON, 0, 0, 9, 9, {onmousedown = f})\nEndSelect()\n"
     "DeleteButton(1)", {}, 1187, ""},
    {"SelectBGPic(2)\nMakeButton(1, #SIMPLEBUTTON, 0, 0, 9, 9, {onmousedown = f})\nEndSelect()\nWaitEvent()",
     {{1, 5, 5, 1}}, 0, "T,"},
    {"MakeButton(1, #SIMPLEBUTTON, 0, 0, 9, 9, {onmousedown = f})\nWaitEvent()", {{1, 5, 5, 1}}, 0, "f,"},
    // 10 x 8 centred in 64 x 48: 27..36 and 20..27.
    {"MakeButton(1, #SIMPLEBUTTON, #CENTER, #CENTER, 10, 8, {onmousedown = f})\nWaitEvent()",
     {{1, 26, 24, 1}, {1, 27, 20, 1}}, 0, "f,"},
    {"MakeButton(1, #SIMPLEBUTTON, #CENTER, #CENTER, 10, 8, {onmousedown = f})\nWaitEvent()",
     {{1, 37, 24, 1}, {1, 36, 27, 1}}, 0, "f,"},
  };
  // The centred rows probe both edges: 26, 24 and 37, 24 lie just outside 27..36, while 27, 20 and
  // 36, 27 are inclusive corners, so each run logs f once, for the hit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TearDown();
    SetUp();
    Queue(c.queue);
    DrawTarget.layersOn = 1;  // SelectBGPic wants layers; their library has no commands yet
    std::string source = std::string(kPrologue) + "function f(m) log = log .. \"f,\" end\n" + c.script + "\n";
    EXPECT_EQ(RunWithLabels(source), c.code);
    // The log is checked only for runs that succeed; the failing rows test the returned code
    // alone.
    if (c.code == 0) { EXPECT_EQ(GlobalBytes("log"), ZStr(c.log)); }
  }
}

TEST_F(EventDispatch, PollingCommandsReadTheHostState) {
  // With no input queued, the polling commands read an idle host state, and F16 is accepted as a
  // key name here.
  ExpectCases({
    {"IsKeyDown(\"F16\")", ZNum(0)},
    {"IsKeyDown(\"a\")", ZNum(0)},
    {"JoyDir(0)", ZNum(8)},
    {"JoyFire(1)", ZNum(0)},
    {"IsLeftMouse()", ZNum(0)},
    {"MouseX()", ZNum(0)},
    {"GetEventCode()", ZNum(0)},
  });
}

TEST_F(EventDispatch, DumpButtonsListsTheTargetsButtons) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunWithLabels("DumpButtons()\nMakeButton(1, #SIMPLEBUTTON, 2, 3, 4, 5, {onmouseup = DumpButtons})\n"
                          "DumpButtons()\n"),
            0);
  // The header names background picture 1, the record size and the count; button 1 made at 2, 3
  // with size 4 x 5 is listed with X2 5 and Y2 7, that is 2 + 4 - 1 and 3 + 5 - 1, so its corners
  // are inclusive.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BUTTON SYSTEM INFO - BGPIC: 1\nsizeof(zvBGPicButton): 84\nButtons: 0\n"
            "BUTTON SYSTEM INFO - BGPIC: 1\nsizeof(zvBGPicButton): 84\nButtons: 1\n"
            "(1) Type: 0 - X1: 2 - Y1: 3 - X2: 5 - Y2: 7\n");
}

}  // namespace
