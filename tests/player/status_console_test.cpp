// Status lines: built as the console would show them, never shown, since
// the player never opens the console.
#include <gtest/gtest.h>

#include <string>

#include "player/broker.h"
#include "platform/locale/messages.h"
#include "player/status_console.h"

namespace {

// The expected lines keep only what follows the argument's last ':' or '/', with "..." appended
// when formatted is 1. With formatted 0 the text comes back as it stands.
TEST(StatusLines, TextsAreBuiltWithTheFilePartOfTheArgument) {
  const struct {
    const char* text;
    const char* argument;
    int formatted;
    const char* line;
  } cases[] = {
      {"Loading brush %s", "Work:pics/sun.iff", 1, "Loading brush sun.iff..."},
      {"Loading brush %s", "/home/u/pics/sun.iff", 1, "Loading brush sun.iff..."},
      {"Loading brush %s", "sun.iff", 1, "Loading brush sun.iff..."},
      {"Loading brush %s", "pics/", 1, "Loading brush ..."},
      {"Preparing display", nullptr, 1, "Preparing display..."},
      {"Loading brush %s", nullptr, 1, "Loading brush %s..."},  // copied unchanged
      {"100% of %s", "a/b", 1, "100% of b..."},                 // a stray '%' stays a character
      {"done", "ignored", 0, "done"},
      {"%s as it is", "x", 0, "%s as it is"},
  };
  for (const auto& c : cases) {
    char out[ZV_STATUS_LINE_SIZE];
    // Each case gets a buffer of ZV_STATUS_LINE_SIZE, and the returned string is compared with the
    // expected line.
    EXPECT_STREQ(FormatStatusLine(out, sizeof out, c.text, c.argument, c.formatted), c.line) << c.text;
  }
  char small[12];
  // A 12-byte buffer holds 11 characters and the terminator, so "Loading longname.iff..." is cut
  // to "Loading lon".
  EXPECT_STREQ(FormatStatusLine(small, sizeof small, "Loading %s", "dir/longname.iff", 1), "Loading lon");
}

TEST(StatusLines, NeverAppearWhateverQuietSays) {
  EXPECT_EQ(StatusConsoleOpen(), 0);
  for (int quiet : {0, 1}) {
    // Both quiet values are tried, and neither may let any status text reach stdout or stderr.
    SetAttribute(nullptr, ZVA_QUIET, quiet);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ShowStatusLine(LookupCatalogText(MSG_LOADING_BRUSH), "pics/sun.iff", 1);
    ShowStatusDone();
    ShowStatusLine("Preparing display", nullptr, 0);
    ShowStatusSkipped();
    // CloseConsole is called even though no console was opened, and still writes nothing.
    CloseConsole();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << quiet;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << quiet;
  }
  // The console stays unopened after the broker is reset as well.
  ResetBroker();
  EXPECT_EQ(StatusConsoleOpen(), 0);
}

}  // namespace
