// Which SDL drivers the player starts: without a display server it takes the
// dummy video driver at once, and a driver the user names wins.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/system/host_drivers.h"
#include "tests/player/support/player_run.h"
#include "tools/zvpack/applet_writer.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs a one-line applet with the environment words given before the
// test's own (an empty value hides the test's setting from the player).
std::string TraceOfOneLineApplet(const TempDir& dir, const std::vector<std::string>& env) {
  AppletWriter w;
  // The 64 by 48 display size is what the trace's open line is checked against below.
  w.DisplaySize(64, 48).Title("Drivers").Script(CompileForTest("DebugPrint(\"hello\")\n", "one.zvs"));
  WriteFileBytes(dir.File("one.zva"), w.Build());
  std::vector<std::string> words(env);
  // Appended after the caller's words, so the trace path is always set.
  words.push_back("ZV_HOST_TRACE=" + dir.File("trace.txt"));
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("one.zva")}, 0, words);
  EXPECT_EQ(run.status, 0) << run.errors;
  // The printed line shows the applet really ran under the chosen driver.
  EXPECT_EQ(run.output, "hello\n");
  return ReadFile(dir.File("trace.txt"));
}

TEST(HostDrivers, WithoutADisplayServerThePlayerStartsTheDummyDriver) {
  TempDir dir;
  std::string trace = TraceOfOneLineApplet(dir, {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="});
  // rfind at position 0 is a prefix check: the trace must begin with the dummy video line followed
  // directly by the open at 64 by 48.
  EXPECT_EQ(trace.rfind("video dummy\nopen 64 48 ", 0), 0u) << trace;
}

// Sets and restores one environment variable.
struct EnvSetting {
  std::string name;
  std::string saved;
  bool had;
  EnvSetting(const char* n, const char* value) : name(n) {
    const char* old = std::getenv(n);
    had = old != nullptr;
    if (had) saved = old;
    // A null value unsets the variable, while an empty string sets it to empty; the cases below
    // test both.
    if (value != nullptr) {
      setenv(n, value, 1);
    } else {
      unsetenv(n);
    }
  }
  // Restores the old value, or removes a variable that had none, so settings made in nested scopes
  // unwind in reverse order.
  ~EnvSetting() {
    if (had) {
      setenv(name.c_str(), saved.c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

TEST(HostDrivers, TheVideoChoiceFollowsTheNamedServers) {
  struct Case {
    const char* driver;
    const char* display;
    const char* wayland;
    const char* expected;  // nullptr: SDL chooses
  } cases[] = {
    {nullptr, nullptr, nullptr, "dummy"}, {"", "", "", "dummy"},          {nullptr, ":0", nullptr, nullptr},
    {nullptr, nullptr, "wayland-0", nullptr}, {"x11", nullptr, nullptr, nullptr}, {"dummy", ":0", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Destroyed at the end of each iteration, so no case sees the previous one's environment.
    EnvSetting a("SDL_VIDEODRIVER", c.driver), b("DISPLAY", c.display), d("WAYLAND_DISPLAY", c.wayland);
    const char* chosen = ChooseVideoDriver();
    EXPECT_STREQ(chosen, c.expected) << (c.driver ? c.driver : "-") << " " << (c.display ? c.display : "-");
  }
}

TEST(HostDrivers, ASoundServerSocketOrANamedDriverLeavesTheChoiceToSdl) {
  TempDir dir;
  // Points the runtime directory and home at an empty temporary directory, so only the sockets
  // this test creates can be found.
  EnvSetting runtime("XDG_RUNTIME_DIR", dir.path().c_str()), home("HOME", dir.path().c_str());
  EnvSetting pulse("PULSE_SERVER", nullptr);
  {
    EnvSetting named("SDL_AUDIODRIVER", "pulseaudio");
    EXPECT_EQ(ChooseAudioDriver(), nullptr);
  }
  // Stays in force for the rest of the test; an empty name does not count as a named driver.
  EnvSetting unnamed("SDL_AUDIODRIVER", "");
  {
    EnvSetting server("PULSE_SERVER", "unix:/somewhere/native");
    EXPECT_EQ(ChooseAudioDriver(), nullptr);
  }
  // With no server in sight, the answer depends on this machine's own sound setup.
  const char* machine = ChooseAudioDriver();  // what this machine has of its own
  ASSERT_EQ(mkdir(dir.File("pulse").c_str(), 0700), 0);
  // A plain file at the socket's path is enough to make the player leave the choice to SDL.
  std::ofstream(dir.File("pulse/native")) << "";
  EXPECT_EQ(ChooseAudioDriver(), nullptr);
  // Removed before the next check, so each check sees only one server path.
  unlink(dir.File("pulse/native").c_str());
  std::ofstream(dir.File("pipewire-0")) << "";
  EXPECT_EQ(ChooseAudioDriver(), nullptr);
  unlink(dir.File("pipewire-0").c_str());
  // The skip comes after the socket checks, so those run on every machine.
  if (machine == nullptr) GTEST_SKIP() << "this machine has a sound device or an ALSA configuration";
  EXPECT_STREQ(machine, "dummy");
}

}  // namespace
