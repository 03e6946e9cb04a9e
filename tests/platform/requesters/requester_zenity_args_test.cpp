// The zenity back end without an X server: a stand-in "zenity" first on
// PATH records the argument vector it was started with and answers with the
// output and exit status the test gives it. The texts must arrive as plain
// data in single arguments (no shell ever sees them), with zenity's own
// escapes escaped, and zenity's answers must map onto the requesters'.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/requesters/requester_task.h"
#include "platform/requesters/requesters.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/stand_in_program.h"
#include "tests/player/support/system_fixture.h"
#include "tests/player/support/temp_dir.h"
#include "vm/state.h"

namespace {

class FakeZenity : public SystemOnVirtualClock {
 protected:
  void SetUp() override {
    path_.Set((zenity_.folder().path() + ":/usr/bin:/bin").c_str());
    SystemOnVirtualClock::SetUp();
  }
  void TearDown() override {
    ForgetRememberedPaths();
    SystemOnVirtualClock::TearDown();
  }
  void Reply(const std::string& out, int rc) { zenity_.Reply(out, rc); }
  std::vector<std::string> Args() { return zenity_.Args(); }
  std::string Stdin() { return zenity_.Stdin(); }

  StandInProgram zenity_{"zenity"};
  const TempDir& dir_ = zenity_.folder();
  EnvironmentSetting path_{"PATH", nullptr};
  EnvironmentSetting stdin_{"ZV_FAKE_STDIN", nullptr};
  EnvironmentSetting display_{"DISPLAY", ":99"};
  EnvironmentSetting driver_{"SDL_VIDEODRIVER", nullptr};
  EnvironmentSetting answers_{"ZV_REQUESTER_ANSWERS", nullptr};
  // No session bus: SDL would otherwise have libdbus start one through the
  // display, which is not there.
  EnvironmentSetting bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
};

TEST_F(FakeZenity, TextRequestersPassTheirTextsAsPlainArguments) {
  Reply("caf\xc3\xa9 \xe2\x82\xac\n", 0);
  char out[ZV_REQUEST_TEXT_SIZE];
  ASSERT_EQ(RequestTextInput(nullptr, "T$(id)'\"", "a_b \\n %s `x`", "d\xe9" "f", 0, 6, 1, out), 0);
  EXPECT_STREQ(out, "caf\xe9 ?");  // back in Latin-1, cut to 6 characters
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title=T$(id)'\"", "--entry", "--text=a__b \\\\n %s `x`",
                                              "--entry-text=d\xc3\xa9" "f", "--hide-text"}));
  // Numbers: the default as a number, the answer read as one.
  Reply("  -12abc\n", 0);
  ASSERT_EQ(RequestTextInput(nullptr, "", "n", "7x", 1, 0, 0, out), 0);
  EXPECT_STREQ(out, "-12");
  EXPECT_EQ(Args(), (std::vector<std::string>{"--entry", "--text=n", "--entry-text=7"}));
}

TEST_F(FakeZenity, ExitStatusesMapOntoAnswers) {
  char out[ZV_REQUEST_TEXT_SIZE];
  const struct {
    int rc;
    int code;        // RequestTextInput's result
    const char* out;
  } cases[] = {
      {0, 0, "yes"},  // chosen
      {1, 0, ""},     // cancelled or closed
      {5, 1000, ""},  // timeout or any other failure: could not be shown
      {255, 1000, ""},
  };
  for (const auto& c : cases) {
    Reply("yes\n", c.rc);
    EXPECT_EQ(RequestTextInput(nullptr, "t", "x", nullptr, 0, 0, 0, out), c.code) << c.rc;
    EXPECT_STREQ(out, c.out) << c.rc;
  }
}

TEST_F(FakeZenity, ButtonsAreListRowsOnStandardInput) {
  stdin_.Set("1");
  Reply("2\n", 0);
  EXPECT_EQ(RunSystemRequester(nullptr, "t", "<b> & _", "-Yes|Ma\nybe|No"), 2);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title=t", "--list", "--text=&lt;b&gt; &amp; _", "--column=",
                                              "--column=", "--hide-column=1", "--print-column=1", "--hide-header"}));
  EXPECT_EQ(Stdin(), "1\n-Yes\n2\nMa ybe\n0\nNo\n");
  // Nothing picked, or a number that is no button: the rightmost.
  for (const char* out : {"\n", "9\n", "x\n"}) {
    Reply(out, 0);
    EXPECT_EQ(RunSystemRequester(nullptr, "t", "x", "A|B|C"), 0) << out;
  }
  Reply("", 1);
  EXPECT_EQ(RunSystemRequester(nullptr, "t", "x", "A|B|C"), 0);
}

TEST_F(FakeZenity, FileRequestersStartInTheirDrawerAndSplitSeveralNames) {
  zvFileSelection s;
  Reply("/pics/a.iff///pics/b c.iff\n", 0);
  ASSERT_EQ(RequestFile(nullptr, "Load", "iff|ilbm", 1, "/pics", "x.iff", &s), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title=Load", "--file-selection", "--filename=/pics/x.iff",
                                              "--multiple", "--separator=//",
                                              "--file-filter=#?(.iff,.ilbm) | *.[iI][fF][fF] *.[iI][lL][bB][mM]", "--file-filter=#? | *"}));
  ASSERT_EQ(s.ok, 1);
  EXPECT_EQ(s.count, 2);
  EXPECT_STREQ(s.drawer, "/pics");
  EXPECT_STREQ(s.names, "a.iff");
  EXPECT_STREQ(s.names + 6, "b c.iff");
  FreeFileSelection(&s);
  // Save mode; the remembered drawer; no filter for "everything".
  Reply("/pics/new.iff\n", 0);
  ASSERT_EQ(RequestFile(nullptr, "", "", 2, nullptr, nullptr, &s), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--filename=/pics/", "--save"}));
  EXPECT_EQ(s.ok, 1);
  FreeFileSelection(&s);
  // Drawers: the remembered one, which the file requester set.
  char* path = nullptr;
  Reply("/pics/sub\n", 0);
  ASSERT_EQ(RequestPath(nullptr, "D", 2, nullptr, &path), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title=D", "--file-selection", "--directory", "--filename=/pics/",
                                              "--save"}));
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "/pics/sub");
  std::free(path);
  // A helper that cannot be started: the requester could not be shown.
  std::ofstream(dir_.File("zenity")) << "#!/nonexistent/interpreter\n";
  EXPECT_EQ(RequestPath(nullptr, "D", 0, nullptr, &path), 1000);
  EXPECT_EQ(path, nullptr);
}

// The requester is open (zenity has not answered) when the event pump asks
// the program to quit: it is closed, and the command gives no choice. The
// wait pumps when something arrives: each pump here stands for a message
// that came, and the next one comes at once.
TEST_F(FakeZenity, AQuitWhileZenityIsOpenClosesIt) {
  std::ofstream(dir_.File("wait")) << "";
  Reply("1\n", 0);
  void (*saved)(VmThread*) = RequesterPump;
  static int pumps;
  static uint32_t arrival;
  int signal = AllocSignal(-1);
  ASSERT_GE(signal, 0);
  arrival = 1u << signal;
  AddWaitSource(arrival);
  pumps = 0;
  RequesterPump = [](VmThread*) {
    if (++pumps == 5) vmEngine.QuitFlag = 1;
    SignalMainTask(arrival);
  };
  EXPECT_EQ(RunSystemRequester(nullptr, "t", "x", "A|B"), 0);
  char out[ZV_REQUEST_TEXT_SIZE];
  vmEngine.QuitFlag = 0;
  pumps = 0;
  EXPECT_EQ(RequestTextInput(nullptr, "t", "x", "def", 0, 0, 0, out), 0);
  EXPECT_STREQ(out, "");
  RequesterPump = saved;
  RemoveWaitSource(arrival);
  FreeSignal(signal);
  EXPECT_GE(pumps, 5);
}

}  // namespace
