// The player's own box as the back end sees it, without an X server: a
// stand-in box program records the argument vector it was started with and
// answers with the output and exit status the test gives it. The texts
// arrive as single arguments, the screen modes as the rows of a list that
// starts on the mode given, and the program's answers map onto the
// requesters'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/requesters/message_box_program.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requesters.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/stand_in_program.h"
#include "tests/player/support/system_fixture.h"

namespace {

class FakeBox : public SystemOnVirtualClock {
 protected:
  void SetUp() override {
    SetMessageBoxProgram(box_.path().c_str());
    SystemOnVirtualClock::SetUp();
  }
  void TearDown() override {
    SetMessageBoxProgram(nullptr);
    SystemOnVirtualClock::TearDown();
  }
  void Reply(const std::string& out, int rc) { box_.Reply(out, rc); }
  std::vector<std::string> Args() { return box_.Args(); }

  StandInProgram box_{"box"};
  EnvironmentSetting display_{"DISPLAY", ":99"};
  EnvironmentSetting driver_{"SDL_VIDEODRIVER", nullptr};
  EnvironmentSetting answers_{"ZV_REQUESTER_ANSWERS", nullptr};
  // No zenity to fall back on: a box that is not shown is cancelled.
  EnvironmentSetting path_{"PATH", "/nonexistent"};
  // No session bus: SDL would otherwise have libdbus start one through the
  // display, which is not there.
  EnvironmentSetting bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
};

TEST_F(FakeBox, ButtonsComeBackAsTheirNumbers) {
  Reply("2\n", 0);
  EXPECT_EQ(RunSystemRequester(nullptr, "t", "Pick one", "One|Two|Three"), 2);
  EXPECT_EQ(Args(), (std::vector<std::string>{"t", "Pick one", "One|Two|Three"}));
  Reply("0\n", 0);
  EXPECT_EQ(ShowMessageBox("t", "x", nullptr), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"t", "x", "OK"})) << "no buttons is one, OK";
}

// The modes as rows, the list starting on the mode given; OK (1) with a row
// takes it, Cancel (0) or a row that is none cancels, and a box that
// cannot be shown (with nothing after it here) leaves the requester unshown.
TEST_F(FakeBox, TheScreenModeRequesterIsAListStartingOnTheModeGiven) {
  const zvScreenModeItem modes[] = {{0, 1024, 768, 24}, {1, 800, 600, 24}, {2, 640, 480, 16}};
  const struct {
    const char* out;
    int rc;
    int result, chosen;
  } cases[] = {{"1 1\n", 0, 1, 1}, {"1 2\n", 0, 1, 2}, {"0 1\n", 0, 0, -1}, {"1 7\n", 0, 0, -1},
               {"", 2, -1, -1}};
  for (const auto& c : cases) {
    Reply(c.out, c.rc);
    int chosen = -1;
    EXPECT_EQ(RequestScreenMode(modes, 3, 1, &chosen), c.result) << c.out;
    EXPECT_EQ(chosen, c.chosen) << c.out;
    EXPECT_EQ(Args(), (std::vector<std::string>{"Zorvane", "Please select a screen mode", "OK|Cancel",
                                                "1024 x 768, 24 bit", "800 x 600, 24 bit", "640 x 480, 16 bit",
                                                "1"}))
        << c.out;
  }
}

}  // namespace
