// The pump's translation of SDL's events, with synthetic events pushed into
// SDL's queue under the dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <string>
#include <vector>

#include "gfx/raster.h"
#include "platform/display/display_host.h"
#include "platform/display/host_values.h"
#include "platform/input/host_keys.h"
#include "platform/system/signals.h"
#include "tests/player/support/host_fixture.h"
#include "vm/state.h"

namespace {

using Entries = std::vector<std::array<int32_t, 4>>;
using HostEvents = HostOnVirtualClock;

void PushKey(bool down, SDL_Keycode sym, uint16_t mods = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mods;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushButton(bool down, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushWindow(uint8_t event, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(HostEvents, MouseButtonsQueueTheirEventsAndKeepTheirStates) {
  PushButton(true, SDL_BUTTON_LEFT, 5, 6);
  EXPECT_EQ(Pump(), (Entries{{1, 5, 6, 1}}));
  EXPECT_EQ(LeftButtonDown, 1);
  PushButton(false, SDL_BUTTON_LEFT, 7, 8);
  PushButton(true, SDL_BUTTON_RIGHT, 1, 2);
  PushButton(true, SDL_BUTTON_MIDDLE, 3, 4);  // no event of its own
  EXPECT_EQ(Pump(), (Entries{{1, 7, 8, 0}, {2, 1, 2, 1}}));
  EXPECT_EQ(LeftButtonDown, 0);
  EXPECT_EQ(RightButtonDown, 1);
  EXPECT_EQ(GetHostValue(nullptr, 16), 1);
}

// Over a backdrop or on a screen of its own the window covers the screen;
// what is clicked beside the display (or in a hole of its shape) is the
// backdrop, which gives no input. A button pressed on the display still
// gives its release wherever the pointer is then.
TEST_F(HostEvents, ClicksBesideADisplayThatCoversTheScreenAreNotItsClicks) {
  struct Click {
    bool down;
    uint8_t button;
    int x, y;  // display coordinates
  };
  struct Case {
    const char* what;
    int32_t windowed, backfill;
    bool shaped;  // left half of the display cut away
    std::vector<Click> clicks;
    Entries expected;
  } cases[] = {
      {"backdrop: a press and release beside the display", 1, 1, false,
       {{true, SDL_BUTTON_LEFT, -1, 5}, {false, SDL_BUTTON_LEFT, -1, 5}, {true, SDL_BUTTON_RIGHT, 64, 0},
        {false, SDL_BUTTON_RIGHT, 64, 0}},
       {}},
      {"backdrop: pressed on the display, released beside it", 1, 1, false,
       {{true, SDL_BUTTON_LEFT, 0, 0}, {false, SDL_BUTTON_LEFT, 70, 50}},
       {{1, 0, 0, 1}, {1, 70, 50, 0}}},
      {"backdrop: pressed beside it, released on the display", 1, 1, false,
       {{true, SDL_BUTTON_RIGHT, 10, 48}, {false, SDL_BUTTON_RIGHT, 10, 47}},
       {{2, 10, 47, 0}}},
      {"backdrop: the last pixel of the display is on it", 1, 1, false,
       {{true, SDL_BUTTON_LEFT, 63, 47}},
       {{1, 63, 47, 1}}},
      {"backdrop: a hole of the shape is beside the display", 1, 1, true,
       {{true, SDL_BUTTON_LEFT, 10, 10}, {false, SDL_BUTTON_LEFT, 10, 10}, {true, SDL_BUTTON_LEFT, 40, 10}},
       {{1, 40, 10, 1}}},
      {"own screen: beside the display", 0, 0, false,
       {{true, SDL_BUTTON_LEFT, -30, -20}, {true, SDL_BUTTON_RIGHT, 5, 5}},
       {{2, 5, 5, 1}}},
      {"a plain window takes what its window system gives it", 1, 0, false,
       {{true, SDL_BUTTON_LEFT, 5, 5}, {false, SDL_BUTTON_LEFT, -3, 60}, {false, SDL_BUTTON_RIGHT, 70, 2}},
       {{1, 5, 5, 1}, {1, -3, 60, 0}, {2, 70, 2, 0}}},
  };
  for (const Case& c : cases) {
    CloseDisplayHost();
    state.windowed = c.windowed;
    state.backfillKind = c.backfill;
    Reopen();
    ASSERT_NE(DisplayPicture(), nullptr) << c.what;
    if (c.shaped) {
      zvPlane* mask = AllocPlanarBitmap(64, 48, 1);
      ASSERT_NE(mask, nullptr);
      for (int y = 0; y < 48; y++)
        for (int x = 32; x < 64; x++) mask->Planes[0][y * mask->BytesPerRow + x / 8] |= uint8_t(0x80 >> (x % 8));
      ASSERT_EQ(SetWindowShape(mask, 64, 48), 0) << c.what;
      DisposeBitmap(mask);
    }
    for (const Click& k : c.clicks) PushButton(k.down, k.button, k.x + DisplayViewX(), k.y + DisplayViewY());
    EXPECT_EQ(Pump(), c.expected) << c.what;
    // The button states follow the events given, nothing else.
    int32_t left = 0, right = 0;
    for (const auto& e : c.expected) (e[0] == 1 ? left : right) = e[3];
    EXPECT_EQ(LeftButtonDown, left) << c.what;
    EXPECT_EQ(RightButtonDown, right) << c.what;
    LeftButtonDown = RightButtonDown = 0;
  }
}

TEST_F(HostEvents, KeysWithoutCharactersGiveTheirIds) {
  struct Case {
    SDL_Keycode sym;
    int32_t id;
  } cases[] = {
    {SDLK_UP, 256}, {SDLK_DOWN, 257}, {SDLK_RIGHT, 258}, {SDLK_LEFT, 259}, {SDLK_HELP, 260},
    {SDLK_F1, 261}, {SDLK_F10, 270}, {SDLK_BACKSPACE, 271}, {SDLK_TAB, 272}, {SDLK_KP_ENTER, 273},
    {SDLK_RETURN, 274}, {SDLK_ESCAPE, 275}, {SDLK_SPACE, 276}, {SDLK_DELETE, 277}, {SDLK_F11, 278},
    {SDLK_F12, 279}, {SDLK_INSERT, 280}, {SDLK_HOME, 281}, {SDLK_END, 282}, {SDLK_PAGEUP, 283},
    {SDLK_PAGEDOWN, 284}, {SDLK_PRINTSCREEN, 285}, {SDLK_PAUSE, 286}, {SDLK_F13, 287}, {SDLK_F16, 290},
  };
  for (const Case& c : cases) {
    PushKey(true, c.sym, KMOD_LSHIFT);
    if (c.sym == SDLK_SPACE) PushText(" ");  // the blank is no graphic character
    // Keys of the numeric pad say so in their qualifier.
    int32_t pad = c.sym == SDLK_KP_ENTER ? ZV_QUAL_NUMERICPAD : 0;
    EXPECT_EQ(Pump(), (Entries{{3, 1, ZV_QUAL_LSHIFT | pad, c.id}})) << c.id;
    EXPECT_EQ(KeyStateTable[c.id], 1) << c.id;
    PushKey(false, c.sym);
    EXPECT_EQ(Pump(), (Entries{{3, 0, pad, c.id}})) << c.id;
    EXPECT_EQ(KeyStateTable[c.id], 0) << c.id;
  }
}

TEST_F(HostEvents, CharacterKeysTakeTheirCharacterFromTheTextAndKeepItForTheRelease) {
  // Shift+a types "A": the press and the release both say 'A'.
  PushKey(true, 'a', KMOD_LSHIFT);
  PushText("A");
  EXPECT_EQ(Pump(), (Entries{{3, 1, ZV_QUAL_LSHIFT, 'A'}}));
  PushKey(false, 'a');
  EXPECT_EQ(Pump(), (Entries{{3, 0, 0, 'A'}}));
  EXPECT_EQ(KeyStateTable['A'], 0);
  // A key whose text never comes still gives its own character.
  PushKey(true, 'q');
  EXPECT_EQ(Pump(), (Entries{{3, 1, 0, 'q'}}));
  PushKey(false, 'q');
  EXPECT_EQ(Pump(), (Entries{{3, 0, 0, 'q'}}));
  // AltGr+E types the euro sign, which Latin-1 has not: no key at all.
  PushKey(true, 'e', KMOD_RALT);
  PushText("\xe2\x82\xac");
  PushKey(false, 'e', KMOD_RALT);
  EXPECT_EQ(Pump(), Entries{});
}

TEST_F(HostEvents, TextWithoutAKeyTypesLatin1CharactersOnly) {
  struct Case {
    const char* utf8;
    Entries expected;
  } cases[] = {
    {"\xc3\xa9", {{3, 1, 0, 0xE9}, {3, 0, 0, 0xE9}}},                  // é
    {"x\xe2\x82\xacy", {{3, 1, 0, 'x'}, {3, 0, 0, 'x'}, {3, 1, 0, 'y'}, {3, 0, 0, 'y'}}},  // € is dropped
    {"\xc2\xa0", {}},                                                   // no-break space: not graphic
  };
  for (const Case& c : cases) {
    PushText(c.utf8);
    EXPECT_EQ(Pump(), c.expected) << c.utf8;
  }
}

TEST_F(HostEvents, ControlCEndsTheScriptOnlyWhileEnabled) {
  for (int enabled : {1, 0}) {
    vmEngine.QuitFlag = 0;
    SetHostValue(nullptr, ZV_HOST_CTRLC_QUIT, enabled);
    PushKey(true, 'c', KMOD_LCTRL);
    PushKey(false, 'c', KMOD_LCTRL);
    EXPECT_EQ(Pump(), Entries{});
    EXPECT_EQ(vmEngine.QuitFlag, enabled);
  }
  vmEngine.QuitFlag = 0;
}

TEST_F(HostEvents, ClosingEndsTheScriptUnlessAHandlerTakesIt) {
  PushWindow(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(Pump(), Entries{});
  EXPECT_EQ(vmEngine.QuitFlag, 1);
  vmEngine.QuitFlag = 0;
  SetHostValue(nullptr, ZV_HOST_CLOSE_HANDLED, 1);
  PushWindow(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(Pump(), (Entries{{7, 0, 0, 0}}));
  EXPECT_EQ(vmEngine.QuitFlag, 0);
}

TEST_F(HostEvents, TheQuitKeysAndTheQuitMouse) {
  struct Case {
    int32_t setting;
    void (*push)();
  } cases[] = {
    {ZV_HOST_ESCAPE_QUIT, [] { PushKey(true, SDLK_ESCAPE); }},
    {ZV_HOST_LEFTMOUSE_QUIT, [] { PushButton(true, SDL_BUTTON_LEFT, 1, 1); }},
  };
  for (const Case& c : cases) {
    for (int on : {0, 1}) {
      vmEngine.QuitFlag = 0;
      SetHostValue(nullptr, c.setting, on);
      c.push();
      Pump();
      EXPECT_EQ(vmEngine.QuitFlag, on) << c.setting;
      PushKey(false, SDLK_ESCAPE);
      PushButton(false, SDL_BUTTON_LEFT, 1, 1);
      SetHostValue(nullptr, c.setting, 0);
      Pump();
    }
  }
  vmEngine.QuitFlag = 0;
}

TEST_F(HostEvents, LosingTheFocusReleasesEveryKey) {
  PushKey(true, SDLK_F1);
  PushKey(true, 'z');
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(Pump(), (Entries{{3, 1, 0, 261}, {3, 1, 0, 'z'}, {6, 0, 0, 0}}));
  EXPECT_EQ(KeyStateTable[261], 0);
  EXPECT_EQ(KeyStateTable['z'], 0);
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(Pump(), (Entries{{8, 0, 0, 0}}));
}

// The player takes command+H for itself: the script sees neither the press
// nor its character, only the hiding.
TEST_F(HostEvents, CommandHHidesOnItsReleaseUnlessNoHide) {
  PushKey(true, 'h', KMOD_LGUI);
  PushText("h");
  PushKey(false, 'h', KMOD_LGUI);
  EXPECT_EQ(Pump(), (Entries{{9, 0, 0, 0}}));
  EXPECT_EQ(KeyStateTable['h'], 0);
  EXPECT_EQ(DisplayHidden, 1);
  EXPECT_EQ(MainWindow, nullptr);
  EXPECT_EQ(GetHostValue(nullptr, 32), 1);
  raise(SIGUSR2);
  Pump();
  // Command let go a moment before H still hides.
  PushKey(true, 'h', KMOD_LGUI);
  PushText("h");
  PushKey(false, 'h');
  EXPECT_EQ(Pump(), (Entries{{9, 0, 0, 0}}));

  CloseDisplayHost();
  state.noHide = 1;
  Reopen();
  PushKey(true, 'h', KMOD_LGUI);
  PushText("h");
  PushKey(false, 'h', KMOD_LGUI);
  EXPECT_EQ(Pump(), (Entries{{3, 1, ZV_QUAL_LCOMMAND, 'h'}, {3, 0, ZV_QUAL_LCOMMAND, 'h'}}));
  EXPECT_EQ(DisplayHidden, 0);
}

TEST_F(HostEvents, AResizeByTheUserQueuesFiveButNotFourAndResizesThePicture) {
  PushWindow(SDL_WINDOWEVENT_SIZE_CHANGED, 80, 60);
  PushWindow(SDL_WINDOWEVENT_MOVED, 10, 10);
  EXPECT_EQ(Pump(), (Entries{{5, 0, 0, 0}}));
  ASSERT_NE(DisplayPicture(), nullptr);
  EXPECT_EQ(DisplayPicture()->Width, 80);
  EXPECT_EQ(DisplayPicture()->Height, 60);
  // The new area has the display's colour.
  EXPECT_EQ(ReadPixelColor(DisplayPicture(), 79, 59, 0), 0x336699u);
  PushWindow(SDL_WINDOWEVENT_MOVED, 20, 20);
  EXPECT_EQ(Pump(), (Entries{{4, 0, 0, 0}}));
  // A size change to the picture's own size is the player's own.
  PushWindow(SDL_WINDOWEVENT_SIZE_CHANGED, 80, 60);
  EXPECT_EQ(Pump(), Entries{});
}

// The switch is the player's: no key reaches the script, on either switch.
TEST_F(HostEvents, CommandReturnSwitchesToFullScreenAndBack) {
  for (int expected : {1, 0}) {
    PushKey(true, SDLK_RETURN, KMOD_RGUI);
    PushKey(false, SDLK_RETURN, expected ? KMOD_RGUI : KMOD_NONE);  // command may go first
    EXPECT_EQ(Pump(), Entries{});
    EXPECT_EQ(KeyStateTable[274], 0);
    EXPECT_EQ(OwnScreenOpen, expected);
    EXPECT_NE(MainWindow, nullptr);
    EXPECT_EQ(DisplayPicture()->Width, 64);
  }
  // Back in its window at its first place.
  EXPECT_EQ(WindowGeometry.x, 100);
  EXPECT_EQ(WindowGeometry.y, 50);
  EXPECT_EQ(SDL_GetWindowFlags(MainWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  CloseDisplayHost();
  state.noModeSwitch = 1;
  Reopen();
  PushKey(true, SDLK_RETURN, KMOD_RGUI);
  PushKey(false, SDLK_RETURN, KMOD_RGUI);
  EXPECT_EQ(Pump(), (Entries{{3, 1, ZV_QUAL_RCOMMAND, 274}, {3, 0, ZV_QUAL_RCOMMAND, 274}}));
  EXPECT_EQ(OwnScreenOpen, 0);
}

// What the player takes is decided at the press: a key the script saw
// pressed gives the script its release (command added later or not), a
// held combination repeats without a key, and the keys after it are keys.
TEST_F(HostEvents, AKeyPressedBeforeCommandStaysTheScripts) {
  PushKey(true, SDLK_RETURN);
  PushKey(true, SDLK_RETURN, KMOD_LGUI);  // command added: a repeat of the same key
  PushKey(false, SDLK_RETURN, KMOD_LGUI);
  EXPECT_EQ(Pump(), (Entries{{3, 1, 0, 274}, {3, 1, ZV_QUAL_LCOMMAND, 274}, {3, 0, ZV_QUAL_LCOMMAND, 274}}));
  EXPECT_EQ(OwnScreenOpen, 0);
  PushKey(true, 'h');
  PushText("h");
  PushKey(false, 'h', KMOD_LGUI);
  EXPECT_EQ(Pump(), (Entries{{3, 1, 0, 'h'}, {3, 0, ZV_QUAL_LCOMMAND, 'h'}}));
  EXPECT_EQ(DisplayHidden, 0);
  // A held command+H repeats; its text is dropped each time; then a key.
  PushKey(true, 'h', KMOD_LGUI);
  PushText("h");
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.state = SDL_PRESSED;
  repeat.key.repeat = 1;
  repeat.key.keysym.sym = 'h';
  repeat.key.keysym.mod = KMOD_LGUI;
  ASSERT_EQ(SDL_PushEvent(&repeat), 1);
  PushText("h");
  PushKey(false, 'h', KMOD_LGUI);
  PushKey(true, 'x');
  PushText("x");
  EXPECT_EQ(Pump(), (Entries{{9, 0, 0, 0}, {3, 1, 0, 'x'}}));
  EXPECT_EQ(DisplayHidden, 1);
}

TEST_F(HostEvents, MovingTheMouseSetsTheFlagAndThePosition) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 12;
  e.motion.y = 34;
  SDL_PushEvent(&e);
  EXPECT_EQ(Pump(), Entries{});
  EXPECT_EQ(MouseMovedFlag, 1);
  zvTimeVal now;
  GetSystemTime(&now);
  EXPECT_EQ(MouseMoveTime.seconds, now.seconds);  // the virtual clock stands still
  EXPECT_EQ(MouseMoveTime.microseconds, now.microseconds);
  EXPECT_EQ(GetHostValue(nullptr, 6), 12);
  EXPECT_EQ(GetHostValue(nullptr, 7), 34);
}

TEST_F(HostEvents, CommoditySignalsHideAndShowUnlessNoHide) {
  raise(SIGUSR1);
  EXPECT_EQ(Pump(), (Entries{{9, 0, 0, 0}}));
  EXPECT_EQ(DisplayHidden, 1);
  raise(SIGUSR1);  // already hidden
  EXPECT_EQ(Pump(), Entries{});
  raise(SIGUSR2);
  EXPECT_EQ(Pump(), (Entries{{10, 0, 0, 0}}));
  EXPECT_EQ(DisplayHidden, 0);
  EXPECT_NE(MainWindow, nullptr);

  CloseDisplayHost();
  state.noHide = 1;
  Reopen();
  raise(SIGUSR1);
  EXPECT_EQ(Pump(), Entries{});
  EXPECT_EQ(DisplayHidden, 0);
}

// SIGTERM is the commodity's quit, a close request: with a CloseWindow
// handler only event 7, without one the end of the run. NOHIDE leaves it on.
// Clicks that reach a hidden display's window (queued before the hide, or a
// window the desktop left in place) are no clicks of the display; a button
// let go is up all the same.
TEST_F(HostEvents, AHiddenDisplayGivesNoMouseEvents) {
  PushButton(true, SDL_BUTTON_RIGHT, 5, 6);
  EXPECT_EQ(Pump(), (Entries{{2, 5, 6, 1}}));
  raise(SIGUSR1);
  EXPECT_EQ(Pump(), (Entries{{9, 0, 0, 0}}));
  PushButton(true, SDL_BUTTON_LEFT, 0, 0);
  PushButton(false, SDL_BUTTON_RIGHT, 0, 0);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 30;
  e.motion.y = 20;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  MouseMovedFlag = 0;
  EXPECT_EQ(Pump(), Entries{});
  EXPECT_EQ(LeftButtonDown, 0);
  EXPECT_EQ(RightButtonDown, 0);
  EXPECT_EQ(MouseMovedFlag, 0);
  raise(SIGUSR2);
  EXPECT_EQ(Pump(), (Entries{{10, 0, 0, 0}}));
  PushButton(true, SDL_BUTTON_LEFT, 7, 8);
  EXPECT_EQ(Pump(), (Entries{{1, 7, 8, 1}}));
}

TEST_F(HostEvents, TheCommodityQuitIsACloseRequest) {
  const struct {
    int32_t handled, noHide;
    Entries entries;
    int quits;
  } cases[] = {
      {1, 0, {{7, 0, 0, 0}}, 0},
      {0, 0, {}, 1},
      {1, 1, {{7, 0, 0, 0}}, 0},
      {0, 1, {}, 1},
  };
  for (const auto& c : cases) {
    CloseDisplayHost();
    state.noHide = c.noHide;
    Reopen();
    SetHostValue(nullptr, 17, c.handled);
    raise(SIGTERM);
    EXPECT_EQ(Pump(), c.entries) << c.handled << c.noHide;
    EXPECT_EQ(vmEngine.QuitFlag, c.quits) << c.handled << c.noHide;
    EXPECT_EQ(BreakPending(), c.quits) << c.handled << c.noHide;
    vmEngine.QuitFlag = 0;
    EndQuitRequest();
  }
}

// A quit while the close request of the last one is pending is a break;
// once the script has taken the request, the next quit is a request again.
TEST_F(HostEvents, ASecondQuitWhileTheRequestIsPendingIsABreak) {
  SetHostValue(nullptr, 17, 1);
  raise(SIGTERM);
  EXPECT_EQ(Pump(), (Entries{{7, 0, 0, 0}}));
  EXPECT_EQ(BreakPending(), 0);
  raise(SIGTERM);
  EXPECT_EQ(Pump(), Entries{});
  EXPECT_EQ(BreakPending(), 1);
  EXPECT_EQ(BreakSignalNumber(), SIGTERM);
  EXPECT_EQ(TakeBreakSignal(), 1);
  vmEngine.QuitFlag = 0;
  EndQuitRequest();
  raise(SIGTERM);
  EXPECT_EQ(Pump(), (Entries{{7, 0, 0, 0}}));
  EXPECT_EQ(BreakPending(), 0);
}

TEST_F(HostEvents, DrawingWhileHiddenDoesNothing) {
  raise(SIGUSR1);
  Pump();
  int32_t left = 0, top = 0;
  EXPECT_EQ(WindowBitmap(&left, &top), nullptr);
  raise(SIGUSR2);
  Pump();
  EXPECT_EQ(WindowBitmap(&left, &top), DisplayPicture());
}

}  // namespace
