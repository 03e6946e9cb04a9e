// Applets with handlers, buttons, label events and timers, driven through
// the real program by timed input on the virtual clock; the scripts print
// what their callbacks saw.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/player/support/player_run.h"
#include "tools/zvc/zvc.h"

namespace {

// The applet of source with its labels, at 64 x 48.
std::vector<uint8_t> EventApplet(const std::string& source) {
  // The library constants let the compiler resolve names such as #SIMPLEBUTTON and #LAYERBUTTON in
  // the test scripts.
  ZvcOptions options;
  AddLibraryConstants(&options.constants);
  ZvcOutput out;
  std::string error;
  // A script that does not compile fails the test, with the compiler's message attached.
  EXPECT_EQ(CompileScript(source, "@ev.zvs", options, &out, &error), 0) << error;
  std::vector<AppletLabel> labels;
  // Labels are copied by name and index, so scripts with ::onbuttonclick3:: or ::closewindow::
  // keep those targets in the applet.
  for (const ZvcLabel& l : out.labels) labels.push_back({l.name, l.index});
  AppletWriter w;
  // The script record ends the container: the labels come before it.
  w.DisplaySize(64, 48).Title("Events").Labels(labels).Script(out.chunk);
  return w.Build();
}

// The first number on each input line is a time in milliseconds on the virtual clock, the same
// clock that SetTimeout delays run on, so timers and input interleave in a fixed order;
// -DEBUGDEVICE 1 sends DebugPrint lines and error reports to run.output, which the tests compare.
PlayerRun RunWithInput(const std::string& source, const std::string& input) {
  TempDir dir;
  WriteFileBytes(dir.File("ev.zva"), EventApplet(source));
  std::ofstream(dir.File("input.txt")) << input;
  return RunPlayerProgramUntilSignal({dir.File("ev.zva"), "-DEBUGDEVICE", "1"}, 0,
                                     {"ZV_VIRTUAL_CLOCK=1", "ZV_INPUT_SCRIPT=" + dir.File("input.txt")});
}

// Each callback prints what it received; pressing q sets done, which ends the WaitEvent loops the
// tests append, and tick prints the timer's id.
const char* kCallbacks = R"(
function over(m) DebugPrint("over", m.id) end
function out(m) DebugPrint("out", m.id) end
function down(m) DebugPrint("down", m.id, m.mousedown) end
function up(m) DebugPrint("up", m.id, m.mousedown) end
function key(m) DebugPrint("key", m.key) if m.key == "q" then done = 1 end end
function tick(m) DebugPrint("timeout", m.id) end
done = 0
)";

// Traced on the clock: the move to 15,15 enters button 1; its click gives down with mousedown 1
// and up with 0; the move to 30,30 leaves it; the click at 45,5 lands in CreateButton 3's area and
// runs its label; timer 2 fires at 500; and q at 600 ends the loop.
TEST(EventApplets, PointerClicksKeysAndTimersReachTheScriptInOrder) {
  PlayerRun run = RunWithInput(std::string(kCallbacks) + R"(
MakeButton(1, #SIMPLEBUTTON, 10, 10, 10, 10, {onmouseover = over, onmouseout = out, onmousedown = down, onmouseup = up})
InstallEventHandler({onkeydown = key})
SetTimeout(2, tick, 500)
CreateButton(3, 40, 0, 50, 10)
while done == 0 do WaitEvent() end
DebugPrint("end")
return
::onbuttonclick3::
DebugPrint("label", 3)
return gosub
)",
                               "100 move 15 15\n"
                               "150 button left down\n"
                               "160 button left up\n"
                               "200 move 30 30\n"
                               "300 move 45 5\n"
                               "310 button left down\n"
                               "320 button left up\n"
                               "600 key q down\n"
                               "610 key q up\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "over 1\ndown 1 1\nup 1 0\nout 1\nlabel 3\ntimeout 2\nkey q\nend\n") << run.errors;
}

TEST(EventApplets, AHeldButtonCapturesThePointerUntilItsRelease) {
  // Pressed on 1, dragged over 2 and released there: 2 gets no OnMouseOver
  // while 1 is held, and gets it in the pass that handles the release.
  PlayerRun run = RunWithInput(std::string(kCallbacks) + R"(
local h = {onmouseover = over, onmouseout = out, onmousedown = down, onmouseup = up}
MakeButton(1, #SIMPLEBUTTON, 0, 0, 10, 10, h)
MakeButton(2, #SIMPLEBUTTON, 30, 30, 10, 10, h)
SetTimeout(9, function() done = 1 end, 400)
while done == 0 do WaitEvent() end
)",
                               "100 move 5 5\n"
                               "150 button left down\n"
                               "200 move 35 35\n"
                               "300 button left up\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  // No up line follows the release at 300, which happens over button 2; timer 9 at 400 ends the
  // run.
  EXPECT_EQ(run.output, "over 1\ndown 1 1\nout 1\nover 2\n") << run.errors;
}

// The move to 8,8 stays on button 1, so WhileMouseOn keeps waiting; the move to 40,40 leaves the
// button, and MouseX then reads 40.
TEST(EventApplets, WhileMouseOnStaysInTheOverLabelUntilThePointerLeaves) {
  PlayerRun run = RunWithInput(std::string(kCallbacks) + R"(
CreateButton(1, 2, 2, 20, 20)
SetTimeout(9, function() done = 1 end, 500)
while done == 0 do WaitEvent() end
DebugPrint("end")
return
::onbuttonover1::
DebugPrint("over label", MouseX())
WhileMouseOn()
DebugPrint("left", MouseX())
BreakWhileMouseOn()
return gosub
)",
                               "100 move 5 5\n"
                               "200 move 8 8\n"
                               "300 move 40 40\n");
  // "over label 5" comes from the move at 100; the move at 200 adds no line of its own.
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "over label 5\nleft 40\nend\n") << run.errors;
}

TEST(EventApplets, WhileMouseOnAfterItsRecordIsFreedReturnsAtOnce) {
  // ClearEvents frees the over record that WhileMouseOn would stay on.
  PlayerRun run = RunWithInput(std::string(kCallbacks) + R"(
CreateButton(1, 2, 2, 20, 20)
SetTimeout(9, function() done = 1 end, 500)
while done == 0 do WaitEvent() end
DebugPrint("end")
return
::onbuttonover1::
DebugPrint("over label")
ClearEvents()
WhileMouseOn()
DebugPrint("back")
return gosub
)",
                               "100 move 5 5\n");
  // "back" follows at once: no input after 100 is needed for WhileMouseOn to return.
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "over label\nback\nend\n") << run.errors;
}

TEST(EventApplets, WaitCommandsFollowTheButtonAndKeyStates) {
  // Both waits return with their button or key already up again, as the 0 from IsLeftMouse and
  // IsKeyDown shows, and the key names match regardless of case.
  PlayerRun run = RunWithInput(R"(
WaitLeftMouse()
DebugPrint("left", IsLeftMouse())
WaitKeyDown("SPACE")
DebugPrint("space", IsKeyDown("space"))
WaitRightMouse()
DebugPrint("right")
)",
                               "100 button left down\n"
                               "150 key space down\n"
                               "200 button left up\n"
                               "250 key space up\n"
                               "300 key space down\n"
                               "310 key space up\n"
                               "400 button right down\n"
                               "410 button right up\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  // The space held while the left button was down had to be pressed again.
  EXPECT_EQ(run.output, "left 0\nspace 0\nright\n") << run.errors;
}

TEST(EventApplets, ACloseHandlerKeepsTheWindowOpen) {
  // The handler prints the action name CloseWindow; because a handler is installed, the close at
  // 100 does not end the run, and the loop ends through done.
  PlayerRun run = RunWithInput(R"(
function closing(m) DebugPrint(m.action) done = 1 end
InstallEventHandler({closewindow = closing})
done = 0
while done == 0 do WaitEvent() end
DebugPrint("still here")
)",
                               "100 close\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "CloseWindow\nstill here\n") << run.errors;
}

TEST(EventApplets, TheEndOfASampleWakesTheWaitAndReachesItsHandler) {
  // On the real clock with SDL's dummy audio device: the sample lasts 0.1 s,
  // the guard 20 s.
  TempDir dir;
  // The handler receives the action, the sample number 3 and starts; the 20000 ms timeout prints
  // "no end" instead if the sample's end never arrives.
  WriteFileBytes(dir.File("ev.zva"), EventApplet(R"(
function ended(m) DebugPrint(m.action, m.id, m.starts) done = 1 end
local t = {}
for i = 0, 799 do t[i] = 0 end
CreateSample(3, t, 8000)
InstallEventHandler({onsampleend = ended})
PlaySample(3)
done = 0
SetTimeout(1, function() DebugPrint("no end") done = 1 end, 20000)
while done == 0 do WaitEvent() end
)"));
  // No environment is passed: this run has neither the virtual clock nor an input script.
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("ev.zva"), "-DEBUGDEVICE", "1"}, 0, {});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "OnSampleEnd 3 1\n") << run.errors;
}

// Two 10 x 10 layers with a button each: the red one (layer 1) works only
// while shown, the green one (named, so made by name) also while hidden.
// Timeouts move, hide and remove the layers between the clicks.
TEST(EventApplets, LayerButtonsFollowTheirLayers) {
  // Expected clicks: at 110 on the red layer at 0,0; at 255 on 5,5 nothing after the move to
  // 20,30, and at 265 on 25,35 red again; after hiding, nothing at 355 on red and down 2 at 365 on
  // green; after removing layer 1, nothing at 455 and green at 465; DumpButtons then lists one
  // button and, after FreeLayers, none.
  PlayerRun run = RunWithInput(std::string(kCallbacks) + R"(
CreateBrush(1, 10, 10, $FF0000)
CreateBrush(2, 10, 10, $00FF00)
EnableLayers()
DisplayBrush(1, 0, 0)
DisplayBrush(2, 40, 0)
SetLayerName(2, "green")
MakeButton(1, #LAYERBUTTON, 1, 0, 0, {onmousedown = down})
MakeButton(2, #LAYERBUTTON, "green", 0, 1, {onmousedown = down})
SetTimeout(1, function() DebugPrint("move") ShowLayer(1, 20, 30) end, 200)
SetTimeout(2, function() DebugPrint("hide") HideLayer(1) HideLayer(2) end, 300)
SetTimeout(3, function() DebugPrint("remove") RemoveLayer(1) DumpButtons() end, 400)
SetTimeout(4, function() DebugPrint("free") FreeLayers() DumpButtons() done = 1 end, 500)
while done == 0 do WaitEvent() end
DebugPrint("end")
)",
                               "100 move 5 5\n110 button left down\n120 button left up\n"
                               "250 move 5 5\n255 button left down\n256 button left up\n"
                               "260 move 25 35\n265 button left down\n266 button left up\n"
                               "350 move 25 35\n355 button left down\n356 button left up\n"
                               "360 move 45 5\n365 button left down\n366 button left up\n"
                               "450 move 25 35\n455 button left down\n456 button left up\n"
                               "460 move 45 5\n465 button left down\n466 button left up\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  // These are the two header lines DumpButtons prints before its count.
  const std::string header = "BUTTON SYSTEM INFO - BGPIC: 1\nsizeof(zvBGPicButton): 84\n";
  EXPECT_EQ(run.output, "down 1 1\nmove\ndown 1 1\nhide\ndown 2 1\nremove\n" + header +
                            "Buttons: 1\n(1) Type: 1 - X1: 0 - Y1: 0 - X2: -1 - Y2: -1\ndown 2 1\nfree\n" + header +
                            "Buttons: 0\nend\n")
      << run.errors;
}

// A brush whose left half is white and right half the transparent blue: a
// pixel-exact button on its layer answers only on the white half, a plain one
// anywhere in the layer's rectangle.
TEST(EventApplets, PixelExactLayerButtonsAnswerOnlyOnSolidPixels) {
  // The brush sits at 20,20: the click at 22,25 hits the white half, 27,25 hits the transparent
  // half and 35,25 lies outside the brush, so exact 1 answers once and exact 0 answers twice.
  const struct {
    int exact;
    const char* output;
  } cases[] = {{1, "down 1 1\nend\n"}, {0, "down 1 1\ndown 1 1\nend\n"}};
  for (const auto& c : cases) {
    PlayerRun run = RunWithInput(std::string(kCallbacks) + R"(
CreateBrush(1, 10, 10, $0000FF)
SelectBrush(1)
SetFillStyle(#FILLCOLOR)
Box(0, 0, 5, 10, $FFFFFF)
EndSelect()
SetBrushTransparency(1, $0000FF)
EnableLayers()
DisplayBrush(1, 20, 20)
MakeButton(1, #LAYERBUTTON, 1, )" + std::to_string(c.exact) + R"(, 0, {onmousedown = down})
SetTimeout(1, function() done = 1 end, 400)
while done == 0 do WaitEvent() end
DebugPrint("end")
)",
                                 "100 move 22 25\n110 button left down\n120 button left up\n"
                                 "200 move 27 25\n210 button left down\n220 button left up\n"
                                 "300 move 35 25\n310 button left down\n320 button left up\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, c.output) << c.exact << run.errors;
  }
}

// The only layer is 1, so layer 2 and the name "none" are out of range; a second button on layer 1
// and an empty handler table are refused as wrong usage.
TEST(EventApplets, LayerButtonRefusals) {
  const struct {
    const char* make;
    const char* message;
  } cases[] = {
    {"MakeButton(1, #LAYERBUTTON, 2, 0, 0, {onmousedown = down})", "Specified layer is out of range!"},
    {"MakeButton(1, #LAYERBUTTON, \"none\", 0, 0, {onmousedown = down})", "Specified layer is out of range!"},
    {"MakeButton(1, #LAYERBUTTON, 1, 0, 0, {onmousedown = down})\n"
     "MakeButton(2, #LAYERBUTTON, 1, 0, 0, {onmousedown = down})",
     "Wrong usage/parameters for this command!"},
    {"MakeButton(1, #LAYERBUTTON, 1, 0, 0, {})", "Wrong usage/parameters for this command!"},
  };
  for (const auto& c : cases) {
    // Each case starts a fresh player with an empty input script.
    PlayerRun run = RunWithInput(std::string(kCallbacks) + "CreateBrush(1, 4, 4, $FFFFFF)\nEnableLayers()\n"
                                 "DisplayBrush(1, 0, 0)\n" + c.make + "\nDebugPrint(\"made\")\n",
                                 "");
    // The error report must appear and stop the script before it prints "made"; the exit status is
    // not checked here.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.make << "\n" << run.output;
    EXPECT_EQ(run.output.find("made"), std::string::npos) << c.make;
  }
}

// A press and its release in the same millisecond reach the player in one
// pump call, where the button or key state reads up again: every command
// that waits for a press or a release still sees it, and so do the quit
// keys. A close request later ends a run whose wait missed it.
TEST(EventApplets, APressAndItsReleaseInOnePumpCallAreNotLost) {
  // what names the case in failure messages; the two quit cases expect empty output because the
  // quit click or Esc ends the run before WaitKeyDown("q") returns.
  const struct {
    const char* what;
    const char* script;
    const char* input;
    const char* output;
  } cases[] = {
      {"WaitLeftMouse", "WaitLeftMouse()\nDebugPrint(\"done\")\n",
       "500 button left down\n500 button left up\n", "done\n"},
      {"WaitRightMouse", "WaitRightMouse()\nDebugPrint(\"done\")\n",
       "500 button right down\n500 button right up\n", "done\n"},
      {"WaitLeftMouse with the button held: its release and the next press",
       "WaitKeyDown(\"x\")\nWaitLeftMouse()\nDebugPrint(\"done\", IsLeftMouse())\n",
       "100 button left down\n200 key x down\n250 key x up\n300 button left up\n300 button left down\n",
       "done 1\n"},
      {"WaitKeyDown of typed text", "WaitKeyDown(\"a\")\nDebugPrint(\"done\")\n", "300 text a\n", "done\n"},
      {"WaitKeyDown of a character key", "WaitKeyDown(\"a\")\nDebugPrint(\"done\")\n",
       "300 key a down\n300 key a up\n", "done\n"},
      {"WaitKeyDown of a named key", "WaitKeyDown(\"F3\")\nDebugPrint(\"done\")\n",
       "300 key F3 down\n300 key F3 up\n", "done\n"},
      {"WaitKeyDown with the key held: released, pressed and released together",
       "WaitLeftMouse()\nWaitKeyDown(\"SPACE\")\nDebugPrint(\"done\")\n",
       "100 key space down\n150 button left down\n160 button left up\n"
       "300 key space up\n300 key space down\n300 key space up\n",
       "done\n"},
      {"WhileMouseDown: released and pressed again together", "WaitKeyDown(\"x\")\nWhileMouseDown()\nDebugPrint(\"done\")\n",
       "100 button left down\n200 key x down\n250 key x up\n300 button left up\n300 button left down\n", "done\n"},
      {"WhileRightMouseDown: released and pressed again together",
       "WaitKeyDown(\"x\")\nWhileRightMouseDown()\nDebugPrint(\"done\")\n",
       "100 button right down\n200 key x down\n250 key x up\n300 button right up\n300 button right down\n", "done\n"},
      {"WhileKeyDown: released and pressed again together",
       "CreateKeyDown(1, \"b\")\ndone = 0\nwhile done == 0 do WaitEvent() end\nDebugPrint(\"done\")\nreturn\n"
       "::onkeydown1::\nWhileKeyDown()\ndone = 1\nreturn gosub\n",
       "100 key b down\n300 key b up\n300 key b down\n", "done\n"},
      {"LeftMouseQuit", "LeftMouseQuit(1)\nWaitKeyDown(\"q\")\nDebugPrint(\"not ended\")\n",
       "100 button left down\n100 button left up\n1000 key q down\n1100 key q up\n", ""},
      {"EscapeQuit with another key after Esc", "EscapeQuit(1)\nWaitKeyDown(\"q\")\nDebugPrint(\"not ended\")\n",
       "100 key esc down\n100 key esc up\n100 key a down\n100 key a up\n1000 key q down\n1100 key q up\n", ""},
  };
  for (const auto& c : cases) {
    // The close at 5000 comes after every scripted input, so a case whose wait misses its event
    // still ends with status 0 and shows the miss only in its output.
    PlayerRun run = RunWithInput(c.script, std::string(c.input) + "5000 close\n");
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.errors;
    EXPECT_EQ(run.output, c.output) << c.what << ": " << run.errors;
  }
}

// A close request jumps to the CLOSEWINDOW label when the applet has one;
// without it the request ends the program.
TEST(EventApplets, ACloseRequestJumpsToTheCloseWindowLabel) {
  // With the label, the code there sets done and the loop ends normally; without it, the close
  // ends the program before anything is printed.
  const struct {
    const char* label;
    const char* output;
  } cases[] = {
    {"::closewindow::\nDebugPrint(\"closing\")\ndone = 1\nreturn gosub\n", "closing\nend\n"},
    {"::elsewhere::\nDebugPrint(\"elsewhere\")\nreturn gosub\n", ""},
  };
  for (const auto& c : cases) {
    // kCallbacks sets done to 0 before the loop; the label text follows a return, so it runs only
    // when jumped to.
    PlayerRun run = RunWithInput(std::string(kCallbacks) + "while done == 0 do WaitEvent() end\n"
                                 "DebugPrint(\"end\")\nreturn\n" + c.label,
                                 "100 close\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, c.output) << c.label << run.errors;
  }
}

}  // namespace
