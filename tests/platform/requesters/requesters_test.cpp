// The requester layer in the player process: file patterns, the texts at
// the host's edge, one requester at a time (a requester asked for from the
// event pump while another is open fails instead of waiting for itself),
// and the drawer and file the file requesters remember.
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "player/event_pump.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requester_task.h"
#include "platform/requesters/requester_text.h"
#include "platform/requesters/requesters.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/system_fixture.h"
#include "tests/player/support/temp_dir.h"

namespace {

TEST(RequesterText, ExtensionListsBecomePatterns) {
  const struct {
    const char* extensions;
    const char* pattern;
  } cases[] = {
      {"txt", "#?(.txt)"},          {".txt|doc", "#?(.txt|.doc)"}, {"jpg|png", "#?(.jpg|.png)"},
      {"#?.iff", "#?.iff"},         {"#?", "#?"},                  {"", "#?"},
      {"*", "#?"},                  {"*.txt", "#?"},               {"#?(a|b)", "#?(a|b)"},
      {"tar.gz|.z", "#?(.tar.gz|.z)"},
  };
  for (const auto& c : cases) {
    char pattern[64];
    BuildFilePattern(c.extensions, pattern, sizeof pattern);
    EXPECT_STREQ(pattern, c.pattern) << c.extensions;
  }
  BuildFilePattern(nullptr, nullptr, 0);  // no room: nothing written
  char small[6];
  BuildFilePattern("jpg|png", small, sizeof small);
  EXPECT_STREQ(small, "#?(.j");
}

TEST(RequesterText, PatternsBecomeGlobsWhereTheyHaveOne) {
  const struct {
    const char* pattern;
    const char* globs;
  } cases[] = {
      {"#?(.jpg|.PNG)", "*.[jJ][pP][gG] *.[pP][nN][gG]"}, {"#?.iff", "*.[iI][fF][fF]"},
      {"pic?.#?", "[pP][iI][cC]?.*"}, {"#?_7", "*_7"}, {"#?", ""}, {"", ""},
      {"~(#?.info)", ""},               {"#?(a|(b|c))", ""}, {"[a-z]#?", ""},      {"a(b", ""}, {"x y", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePatternGlobs(c.pattern), c.globs) << c.pattern;
}

TEST(RequesterText, Latin1AndUtf8) {
  EXPECT_EQ(Latin1ToUtf8("caf\xe9 \xff!"), "caf\xc3\xa9 \xc3\xbf!");
  EXPECT_EQ(Latin1ToUtf8(nullptr), "");
  const struct {
    std::string utf8;
    std::string latin1;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xe9"},
      {"\xe2\x82\xac", "?"},          // the euro sign has no Latin-1 form
      {"\xf0\x9f\x98\x80!", "?!"},    // nor has anything beyond 16 bits
      {"\xc0\x80", "??"},             // an overlong zero is no character
      {"\xe0\x81\x81", "???"},        // nor an overlong 'A' in three bytes
      {"\xc3", "?"},                  // cut short
      {"\xc3(", "?("},                // a follower that is none
      {"\xff\xfe", "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
}

// Answers from a file written by the test, read afresh.
class ScriptedRequesters : public SystemOnVirtualClock {
 protected:
  void Answer(const std::string& lines) {
    std::ofstream(dir_.File("answers.txt")) << lines;
    answers_.Set(dir_.File("answers.txt").c_str());
    RewindScriptedAnswers();
  }
  void TearDown() override {
    RequesterPump = SavedPump;
    ForgetRememberedPaths();
    RewindScriptedAnswers();
    SystemOnVirtualClock::TearDown();
  }
  static std::string Names(const zvFileSelection& s) {
    std::string all;
    const char* name = s.names;
    for (int32_t i = 0; i < s.count; i++, name += std::strlen(name) + 1) all += std::string(name) + ";";
    return all;
  }

  TempDir dir_;
  EnvironmentSetting answers_{"ZV_REQUESTER_ANSWERS", nullptr};
  EnvironmentSetting driver_{"SDL_VIDEODRIVER", "dummy"};
  void (*const SavedPump)(VmThread*) = RequesterPump;
};

// What the nested requesters gave.
struct NestedResults {
  int pumps = 0;
  int button = 99;
  int textCode = 99;
  int fileCode = 99;
  int pathCode = 99;
  int message = 99;
};
NestedResults Nested;

// A callback run by the pump while a requester is open asks for more.
void PumpAskingAgain(VmThread* L) {
  if (Nested.pumps++ > 0) return;
  char text[ZV_REQUEST_TEXT_SIZE];
  zvFileSelection selection;
  char* path = nullptr;
  Nested.button = RunSystemRequester(L, "nested", "x", "A|B");
  Nested.textCode = RequestTextInput(L, "nested", "x", nullptr, 0, 0, 0, text);
  Nested.fileCode = RequestFile(L, "nested", "", 0, nullptr, nullptr, &selection);
  Nested.pathCode = RequestPath(L, "nested", 0, nullptr, &path);
  Nested.message = ShowMessageBox("nested", "still shown", "A|B");
}

TEST_F(ScriptedRequesters, ARequesterAskedForWhileOneIsOpenFailsInsteadOfWaiting) {
  // The outer requester stays open until the event pump has seen the quit.
  Answer("!quit\n");
  Nested = NestedResults{};
  RequesterPump = [](VmThread* L) {
    PumpAskingAgain(L);
    PumpEvents(L, nullptr);
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunSystemRequester(nullptr, "outer", "x", "A|B|C"), 0);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Nested.button, -1);
  EXPECT_EQ(Nested.textCode, 1000);
  EXPECT_EQ(Nested.fileCode, 1000);
  EXPECT_EQ(Nested.pathCode, 1000);
  EXPECT_EQ(Nested.message, 0);
  EXPECT_EQ(errors, "nested: still shown\n");

  // The same inside a file requester's hand-over: the task finishes its job.
  vmEngine.QuitFlag = 0;
  Answer("/d/chosen.txt\n");
  Nested = NestedResults{};
  RequesterPump = PumpAskingAgain;
  zvFileSelection selection;
  testing::internal::CaptureStderr();
  ASSERT_EQ(RequestFile(nullptr, "outer", "", 0, nullptr, nullptr, &selection), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(selection.ok, 1);
  EXPECT_STREQ(selection.drawer, "/d");
  EXPECT_EQ(Names(selection), "chosen.txt;");
  FreeFileSelection(&selection);
  EXPECT_EQ(Nested.button, -1);
  EXPECT_EQ(Nested.fileCode, 1000);
  EXPECT_EQ(Nested.pathCode, 1000);
  // And afterwards requesters open again.
  Answer("2\n");
  EXPECT_EQ(RunSystemRequester(nullptr, "again", "x", "A|B|C"), 2);
}

TEST_F(ScriptedRequesters, FileAndDrawerRequestersRememberWhatWasChosen) {
  Answer("!cancel\n/pics/a.iff\nb.iff\tc.iff\t/elsewhere/d.iff\n/music\ny.mod\n\n!fail\n");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  zvFileSelection s;
  // The first hand-over starts from the current directory.
  ASSERT_EQ(RequestFile(nullptr, "t", "", 0, nullptr, nullptr, &s), 0);
  EXPECT_EQ(s.ok, 0);
  EXPECT_EQ(s.count, 0);
  EXPECT_STREQ(RememberedDrawer(), cwd);
  FreeFileSelection(&s);
  // A single choice is remembered with its drawer.
  ASSERT_EQ(RequestFile(nullptr, "t", "", 0, nullptr, nullptr, &s), 0);
  EXPECT_EQ(s.ok, 1);
  EXPECT_STREQ(s.drawer, "/pics");
  EXPECT_STREQ(RememberedDrawer(), "/pics");
  EXPECT_STREQ(RememberedFile(), "a.iff");
  FreeFileSelection(&s);
  // A multi-select starts there, keeps the drawer of its first name and
  // forgets the file.
  ASSERT_EQ(RequestFile(nullptr, "t", "", 1, nullptr, nullptr, &s), 0);
  EXPECT_EQ(s.ok, 1);
  EXPECT_STREQ(s.drawer, "/pics");
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(Names(s), "b.iff;c.iff;d.iff;");
  EXPECT_STREQ(RememberedFile(), "");
  FreeFileSelection(&s);
  // A drawer chosen becomes the drawer and clears the file; the next file
  // requester starts in it.
  ASSERT_EQ(RequestFile(nullptr, "t", "", 0, nullptr, "keep.me", &s), 0);  // answered "/music"
  FreeFileSelection(&s);
  EXPECT_STREQ(RememberedFile(), "music");
  char* path = nullptr;
  ASSERT_EQ(RequestPath(nullptr, "t", 0, nullptr, &path), 0);  // answered "y.mod" in "/"
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "/y.mod");
  std::free(path);
  EXPECT_STREQ(RememberedDrawer(), "/y.mod");
  EXPECT_STREQ(RememberedFile(), "");
  // A multi-select confirmed without a file counts as cancelled; a
  // requester that cannot be shown is 1000.
  ASSERT_EQ(RequestFile(nullptr, "t", "", 1, nullptr, nullptr, &s), 0);
  EXPECT_EQ(s.ok, 0);
  FreeFileSelection(&s);
  EXPECT_EQ(RequestPath(nullptr, "t", 0, nullptr, &path), 1000);
  EXPECT_EQ(path, nullptr);
}

TEST_F(ScriptedRequesters, WithoutTheTaskAJobReadsAsCancelled) {
  Answer("/never/asked.txt\n");
  StopRequesterTask();
  EXPECT_FALSE(RequesterTaskRunning());
  zvFileSelection s;
  EXPECT_EQ(RequestFile(nullptr, "t", "", 0, nullptr, nullptr, &s), 0);
  EXPECT_EQ(s.ok, 0);
  char* path = reinterpret_cast<char*>(1);
  EXPECT_EQ(RequestPath(nullptr, "t", 0, nullptr, &path), 0);
  EXPECT_EQ(path, nullptr);
  // The answer is still there for the next requester.
  ASSERT_EQ(StartRequesterTask(), 0);
  ASSERT_EQ(RequestFile(nullptr, "t", "", 0, nullptr, nullptr, &s), 0);
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(Names(s), "asked.txt;");
  FreeFileSelection(&s);
}

// The dummy video driver has windows, but nobody sees them: requesters on
// them would wait for nobody. They go the headless way.
TEST_F(ScriptedRequesters, AWindowOnAHeadlessVideoDriverShowsNoRequesters) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("w", 0, 0, 64, 48, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  driver_.Set(nullptr);  // SDL itself says which driver it runs
  SetRequesterWindow(window);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox("ZorvanePlayer", "the report", nullptr), 0);
  EXPECT_EQ(RunSystemRequester(nullptr, "t", "x", "A|B"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ZorvanePlayer: the report\n"
            "ZorvanePlayer: no requester can be shown here; \"t\" cancelled\n");
  SetRequesterWindow(nullptr);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
