// zvpack: the container writer byte for byte, finding and patching the link
// record, stand-alone programs that find their applet, and the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "player/applet_reader.h"
#include "player/broker.h"
#include "player/line_range.h"
#include "player/link_record.h"
#include "player/player_state.h"
#include "player/preload.h"
#include "tools/zvpack/applet_writer.h"
#include "tools/zvpack/stand_alone.h"
#include "vm/api.h"
#include "vm/aux.h"

namespace {

namespace fs = std::filesystem;

Bytes Words(std::initializer_list<uint32_t> words) {
  // Each word is appended as four big-endian bytes.
  Bytes b;
  for (uint32_t w : words) AppendBE32(b, w);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  // Joins the parts in order into one byte vector.
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(AppletWriter, WritesTheContainerByteForByte) {
  AppletPreload p;
  p.type = uint8_t(PreloadType::Sample);
  p.id = 7;
  p.name = "s";
  p.line = 12;
  AppletPreload b;
  b.type = uint8_t(PreloadType::Brush);
  b.id = 2;
  b.hasName = false;
  b.hasData = true;
  b.data = {0xEE};
  b.width = 0x102;
  b.globalAlpha = -1;
  // 640 and -1 become the 16-bit values 0x0280 and 0xFFFF, and the brush's width 0x102 and
  // globalAlpha -1 become 0x01 0x02 and 0xFF 0xFF.
  Bytes got = AppletWriter()
                  .Version(3, 1)
                  .DisplaySize(640, -1)
                  .Title("Hi")
                  .Preloads({p, b})
                  .Labels({{"Go", 5}})
                  .LinkedFiles({{"f.x", {1, 2}, false}, {"g", {3}, true}})
                  .Script({0xAB})
                  .Build();
  // The data area after the script record: "s\0" at 149, 0xEE at 151, 3 at 152.
  Bytes expected = Cat({
      {'Z', 'V', 'A', 0},
      {10, 3, 1},
      {3, 0x02, 0x80, 0xFF, 0xFF},
      {4, 0, 2, 'H', 'i'},
      {2}, Words({2}),
      {4}, Words({7, 149, 2, 0, 0, 0xFFFFFFFFu, 0, 12}),
      {1}, Words({2, 0, 0, 151, 1, 0xFFFFFFFFu, 0, 0}), {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
      {9}, Words({1, 5}), {'G', 'o', 0},
      {26}, Words({2, 6}), {'f', '.', 'x', 0}, Words({2}), {1, 2}, {'g', 0}, Words({0xFFFFFFFFu, 1, 152}),
      {1}, Words({1}), {0xAB},
      {'s', 0, 0xEE, 3},
  });
  // The data area starts at 149: 4 bytes of magic plus records of 3, 5, 5, 5, 33, 43, 12, 33 and 6
  // bytes. "f.x" (flag false) keeps its two bytes inside its record, while "g" (flag true) gets
  // size 1 at offset 152 in the data area.
  EXPECT_EQ(got, expected);
}

TEST(AppletWriter, AnimEntriesCarryTheFromDiskByteAfterAVersionAbove2) {
  AppletPreload a;
  a.type = uint8_t(PreloadType::Anim);
  a.hasName = false;
  a.fromDisk = 1;
  // Without a version record the anim entry has no fromDisk byte. Version(3, 0) adds both the
  // 3-byte record and that byte.
  size_t without = AppletWriter().Preloads({a}).Build().size();
  size_t with = AppletWriter().Version(3, 0).Preloads({a}).Build().size();
  EXPECT_EQ(with, without + 3 + 1);  // the version record and the byte
}

// ---- The link record ------------------------------------------------------------------

Bytes Record(uint32_t offset, const char* text = "Quorvex") {
  // The text sits at the start, and the offset plus the two marker words sit big-endian at
  // ZV_LINK_OFFSET_AT. All other bytes are zero.
  Bytes r(ZV_LINK_RECORD_SIZE, 0);
  std::memcpy(r.data(), text, std::strlen(text));
  Bytes words = Words({offset, ZV_LINK_MARKER1, ZV_LINK_MARKER2});
  std::copy(words.begin(), words.end(), r.begin() + ZV_LINK_OFFSET_AT);
  return r;
}

Bytes Program(std::initializer_list<Bytes> records) {
  // 101 bytes of 0x11 come first, and each record is followed by 57 bytes of 0x22, so the first
  // record always starts at 101.
  Bytes p(101, 0x11);
  for (const Bytes& r : records) {
    p.insert(p.end(), r.begin(), r.end());
    p.insert(p.end(), 57, 0x22);
  }
  return p;
}

TEST(LinkRecord, IsFoundOnlyWhenItIsTheOnlyOne) {
  // A record is found only if it is the only one, carries the expected text, ends in a zero byte
  // and is complete. The cut record lacks its last byte.
  EXPECT_EQ(FindLinkRecord(Program({Record(ZV_LINK_NOTHING_APPENDED)})), 101);
  EXPECT_EQ(FindLinkRecord(Program({})), -1);
  EXPECT_EQ(FindLinkRecord(Program({Record(ZV_LINK_NOTHING_APPENDED), Record(ZV_LINK_NOTHING_APPENDED)})), -1);
  EXPECT_EQ(FindLinkRecord(Program({Record(ZV_LINK_NOTHING_APPENDED, "Someone")})), -1);
  Bytes noZero = Record(ZV_LINK_NOTHING_APPENDED);
  noZero.back() = 1;
  EXPECT_EQ(FindLinkRecord(Program({noZero})), -1);
  Bytes cut = Record(ZV_LINK_NOTHING_APPENDED);
  cut.pop_back();
  EXPECT_EQ(FindLinkRecord(cut), -1);
}

TEST(LinkRecord, LinkingAppendsTheAppletAndPatchesTheOffset) {
  Bytes player = Program({Record(ZV_LINK_NOTHING_APPENDED)});
  Bytes applet = {'Z', 'V', 'A', 0, 1, 0, 0, 0, 0};
  Bytes program;
  std::string error;
  ASSERT_TRUE(LinkApplet(player, applet, &program, &error)) << error;
  ASSERT_EQ(program.size(), player.size() + applet.size());
  // The patched offset is the size of the player, which is where the appended applet begins.
  EXPECT_EQ(LinkRecordOffset(program, 101), player.size());
  EXPECT_EQ(Bytes(program.begin() + long(player.size()), program.end()), applet);
  // Everything before the offset word is unchanged by linking.
  EXPECT_EQ(Bytes(program.begin(), program.begin() + 101 + ZV_LINK_OFFSET_AT), Bytes(player.begin(), player.begin() + 133));

  // Linking a linked program again replaces its applet.
  Bytes other = {'Z', 'V', 'A', 0, 1, 0, 0, 0, 1, 2};
  Bytes again;
  ASSERT_TRUE(LinkApplet(program, other, &again, &error)) << error;
  // Relinking first drops the old applet: the size is player plus other, not program plus other.
  ASSERT_EQ(again.size(), player.size() + other.size());
  EXPECT_EQ(LinkRecordOffset(again, 101), player.size());

  // A record whose offset points into the program itself is refused.
  EXPECT_FALSE(LinkApplet(Program({Record(40)}), applet, &again, &error));
  // An offset far past the end of the program is refused too, as is a program without a record.
  EXPECT_FALSE(LinkApplet(Program({Record(100000)}), applet, &again, &error));
  EXPECT_FALSE(LinkApplet(Program({}), applet, &again, &error));
}

// On Linux, /proc/self/exe links to the running executable, so this gives the test binary's own
// path.
std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs a program with its output thrown away; its exit status, -1 when it did not exit.
int RunQuietly(const std::string& command) {
  // std::system's status is decoded with WIFEXITED/WEXITSTATUS, so a program killed by a signal
  // gives -1.
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// This program carries the player's link record: nothing is appended to it,
// unless it runs as the stand-alone copy that the next test makes.
TEST(StandAlone, LinkRecordOffset) {
  const char* expected = std::getenv("ZV_EXPECT_LINK_OFFSET");
  // The parent passes the offset it expects through ZV_EXPECT_LINK_OFFSET. Without it, the
  // unlinked binary must report ZV_LINK_NOTHING_APPENDED.
  uint32_t want = expected != nullptr ? uint32_t(std::strtoul(expected, nullptr, 10)) : ZV_LINK_NOTHING_APPENDED;
  EXPECT_EQ(ReadLinkRecordOffset(), want);
}

class TempFolder : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so pattern holds the created folder's name
    // afterwards; TearDown removes that whole tree.
    std::string pattern = (fs::temp_directory_path() / "zvpack-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string File(const char* name) const { return (fs::path(dir) / name).string(); }
  std::string dir;
};

using StandAloneProgram = TempFolder;

TEST_F(StandAloneProgram, FindsTheAppletThroughItsPatchedRecord) {
  Bytes self;
  ASSERT_TRUE(ReadWholeFile(SelfPath(), &self));
  // The test binary itself must carry exactly one record, still unpatched.
  long at = FindLinkRecord(self);
  ASSERT_GE(at, 0) << "the compiled record is missing or not unique";
  EXPECT_EQ(LinkRecordOffset(self, at), ZV_LINK_NOTHING_APPENDED);
  Bytes program;
  std::string error;
  ASSERT_TRUE(LinkApplet(self, AppletWriter().Script({1, 2, 3}).Build(), &program, &error)) << error;
  std::string copy = File("linked");
  ASSERT_TRUE(WriteWholeFile(copy, program, true));
  // The copy runs only StandAlone.LinkRecordOffset and must read self.size(), the position of its
  // appended applet.
  std::string run = "ZV_EXPECT_LINK_OFFSET=" + std::to_string(self.size()) + " '" + copy +
                    "' --gtest_filter=StandAlone.LinkRecordOffset";
  EXPECT_EQ(RunQuietly(run), 0);
  // The same copy expecting no applet fails: the child's check can fail.
  EXPECT_NE(RunQuietly("ZV_EXPECT_LINK_OFFSET=1 '" + copy + "' --gtest_filter=StandAlone.LinkRecordOffset"), 0);
}

// ---- The command line ---------------------------------------------------------------------

using ZvpackCommand = TempFolder;

// zvpack is looked up at ../tools/zvpack/zvpack, relative to the folder of this test binary.
std::string ZvpackPath() { return (fs::path(SelfPath()).parent_path() / ".." / "tools" / "zvpack" / "zvpack").string(); }

TEST_F(ZvpackCommand, WritesAnAppletThePlayerReads) {
  ASSERT_TRUE(fs::exists(ZvpackPath())) << ZvpackPath();
  Bytes chunk = {0x1B, 'Z', 'V', 'B', 9};
  Bytes picture = {'P', 'I', 'C', 1, 2};
  ASSERT_TRUE(WriteWholeFile(File("main.zvb"), chunk, false));
  ASSERT_TRUE(WriteWholeFile(File("pic.png"), picture, false));
  std::string table = "Alpha 2\nbeta 3\n";
  ASSERT_TRUE(WriteWholeFile(File("main.labels"), Bytes(table.begin(), table.end()), false));
  // The brush preload takes its name, data file, line, width and global alpha from one argument.
  // keydown's third field becomes the name, and button's empty name with button=1/2/3/4 gives four
  // values.
  std::string cmd = "'" + ZvpackPath() + "' -o '" + File("app.zva") + "' --script '" + File("main.zvb") +
                    "' --size 320 200 --title 'A title' --version 3.1 --backfill 2 0x102030 7"
                    " --label Start=0 --label End=4 --labels '" + File("main.labels") + "' --line-range 1:9:1:main.zvs"
                    " --preload 'brush:3:pic.png,data=" + File("pic.png") + ",line=5,width=8,globalalpha=99'"
                    " --preload keydown:4:ESC --preload button:5:,button=1/2/3/4"
                    " --link 'Logo.png=" + File("pic.png") + "' --link-offset 'b.png=" + File("pic.png") + "'";
  ASSERT_EQ(RunQuietly(cmd), 0) << cmd;

  VmThread* L = VmOpen();
  ASSERT_NE(L, nullptr);
  // calloc zero-fills the state before SetPlayerDefaults, and ResetBroker runs before ReadApplet
  // reads into it.
  zvPlayerState* s = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
  SetPlayerDefaults(s);
  ResetBroker();
  std::snprintf(s->scriptFile, sizeof s->scriptFile, "%s", File("app.zva").c_str());
  EXPECT_EQ(ReadApplet(L, s), 0);
  EXPECT_EQ(Bytes(s->scriptBuffer, s->scriptBuffer + s->scriptSize), chunk);
  EXPECT_EQ(s->displayWidth, 320);
  EXPECT_EQ(s->displayHeight, 200);
  EXPECT_STREQ(s->title, "A title");
  EXPECT_EQ(s->appletBackfillKind, 2);
  EXPECT_EQ(s->appletBackfillStartColor, 0x102030);
  EXPECT_EQ(s->appletBackfillEndColor, 7);
  // Labels given as "End" and "Alpha" are found as "end" and "alpha", so lookup ignores case.
  EXPECT_EQ(LookupLabel(L, "end"), 4);
  EXPECT_EQ(LookupLabel(L, "alpha"), 2);
  EXPECT_EQ(LookupLabel(L, "beta"), 3);
  ASSERT_NE(LineRangeListHead(), nullptr);
  EXPECT_STREQ(LineRangeListHead()->name, "main.zvs");
  ASSERT_NE(PreloadList, nullptr);
  // Preloads come back in command-line order: brush, keydown, then button. buttonX2 is the third
  // button value.
  EXPECT_STREQ(PreloadList->name, "pic.png");
  EXPECT_EQ(PreloadList->dataLength, 5);
  EXPECT_EQ(PreloadList->line, 5);
  EXPECT_EQ(PreloadList->globalAlpha, 99);
  ASSERT_NE(PreloadList->next, nullptr);
  EXPECT_STREQ(PreloadList->next->name, "ESC");
  ASSERT_NE(PreloadList->next->next, nullptr);
  EXPECT_EQ(PreloadList->next->next->buttonX2, 3);
  EXPECT_EQ(PreloadList->next->next->name, nullptr);
  ASSERT_NE(s->linkedFiles, nullptr);
  EXPECT_STREQ(s->linkedFiles[0].name, "Logo.png");
  EXPECT_STREQ(s->linkedFiles[1].name, "b.png");
  // b.png was given with --link-offset and reports the 5 bytes of pic.png.
  EXPECT_EQ(s->linkedFiles[1].size, 5);

  FreePreloadList();
  FreeLineRangeList();
  std::free(s->scriptBuffer);
  std::free(s->linkedFiles);
  std::free(s->linkedFileNames);
  // If the state holds a start folder descriptor, the process returns to that folder before the
  // descriptor is closed.
  if (s->startDirFd >= 0) {
    EXPECT_EQ(fchdir(s->startDirFd), 0);
    close(s->startDirFd);
  }
  std::free(s);
  VmClose(L);
}

TEST_F(ZvpackCommand, MakesAStandAloneProgram) {
  Bytes applet = AppletWriter().Title("x").Script({7}).Build();
  ASSERT_TRUE(WriteWholeFile(File("app.zva"), applet, false));
  ASSERT_EQ(RunQuietly("'" + ZvpackPath() + "' -o '" + File("prog") + "' --applet '" + File("app.zva") + "' --player '" +
                SelfPath() + "'"),
            0);
  Bytes self, program;
  ASSERT_TRUE(ReadWholeFile(SelfPath(), &self));
  ASSERT_TRUE(ReadWholeFile(File("prog"), &program));
  // The program is this binary followed by the applet. Its record points at self.size(), and it is
  // written executable.
  ASSERT_EQ(program.size(), self.size() + applet.size());
  EXPECT_EQ(LinkRecordOffset(program, FindLinkRecord(program)), self.size());
  EXPECT_EQ(Bytes(program.end() - long(applet.size()), program.end()), applet);
  EXPECT_NE(access(File("prog").c_str(), X_OK), -1);
}

TEST_F(ZvpackCommand, RefusesWhatItCannotDo) {
  std::string z = "'" + ZvpackPath() + "'";
  // Each mistake exits with 2: no arguments, no script, a missing script, an unknown preload type,
  // a binary file given as the labels, and a player without a link record. Nothing is written to
  // "a" in any of these cases.
  EXPECT_EQ(RunQuietly(z), 2);
  EXPECT_EQ(RunQuietly(z + " -o '" + File("a") + "'"), 2);
  EXPECT_EQ(RunQuietly(z + " -o '" + File("a") + "' --script '" + File("missing") + "'"), 2);
  ASSERT_TRUE(WriteWholeFile(File("s"), {0x1B, 'Z', 'V', 'B', 1}, false));
  EXPECT_EQ(RunQuietly(z + " -o '" + File("a") + "' --script '" + File("s") + "' --preload nothing:1:x"), 2);
  EXPECT_EQ(RunQuietly(z + " -o '" + File("a") + "' --script '" + File("s") + "' --labels '" + File("s") + "'"), 2);
  EXPECT_EQ(RunQuietly(z + " -o '" + File("a") + "' --script '" + File("s") + "' --player '" + File("s") + "'"), 2);
  EXPECT_FALSE(fs::exists(File("a")));
}

// Runs the shell command; its standard output and error, and its status.
struct CommandRun {
  // status is -1 when the command did not exit normally.
  int status;
  std::string output, errors;
};
CommandRun RunCapturing(const std::string& command, const std::string& folder) {
  std::string out = folder + "/out.txt", err = folder + "/err.txt";
  CommandRun run;
  // The braces group the command so both redirections cover all of it.
  int status = std::system(("{ " + command + "; } >'" + out + "' 2>'" + err + "'").c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  Bytes bytes;
  if (ReadWholeFile(out, &bytes)) run.output.assign(bytes.begin(), bytes.end());
  if (ReadWholeFile(err, &bytes)) run.errors.assign(bytes.begin(), bytes.end());
  return run;
}

// --help shows the whole usage, every record option and preload type in
// it, and succeeds; a mistake is one line that says what was wrong.
TEST_F(ZvpackCommand, HelpListsEveryOption) {
  std::string z = "'" + ZvpackPath() + "'";
  CommandRun help = RunCapturing(z + " --help", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.errors, "");
  // Options are matched as substrings of the help text. Types are matched with a leading space so
  // that each one must start a word.
  for (const char* option : {"-o OUT", "--script", "--applet", "--player", "--size", "--screen", "--position",
                             "--color", "--title", "--desktop", "--version", "--name", "--applet-version",
                             "--description", "--setting", "--backfill", "--label NAME", "--labels", "--line-range",
                             "--preload", "--link NAME", "--link-offset"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  for (const char* type : {"bgpic", "brush", "anim", "music", "sample", "button", "keydown", "sprite", "file"})
    EXPECT_NE(help.output.find(std::string(" ") + type), std::string::npos) << type;
  CommandRun wrong = RunCapturing(z + " --sise 1 2", dir);
  // A misspelt option gives status 2, no standard output and a single line of error.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.output, "");
  EXPECT_EQ(wrong.errors, "zvpack: unknown or incomplete option --sise (see zvpack --help)\n");
}

// What does not begin as the player's applet reader wants an applet to is
// refused as the applet, before anything is written; an applet is taken.
TEST_F(ZvpackCommand, RefusesWhatIsNoAppletAsTheApplet) {
  // A source text, a bare compiled chunk, the magic alone and an empty file are each refused with
  // the same message and no output file.
  std::string source = "DebugPrint(\"hello\")\n";
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"hello.zvs", Bytes(source.begin(), source.end())},
      {"chunk.zvb", Bytes{0x1B, 'Z', 'V', 'B', 9}},
      {"magic.zva", Bytes{'Z', 'V', 'A', 0}},
      {"empty.zva", Bytes{}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteWholeFile(File(c.name), c.bytes, false));
    CommandRun run =
        RunCapturing("'" + ZvpackPath() + "' -o '" + File("out") + "' --applet '" + File(c.name) + "'", dir);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.errors, "zvpack: " + File(c.name) +
                              " is no applet: write one with zvc -a or with --script (see zvpack --help)\n")
        << c.name;
    EXPECT_FALSE(fs::exists(File("out"))) << c.name;
  }
  // A container built by AppletWriter with a script is accepted, and the output file is created.
  ASSERT_TRUE(WriteWholeFile(File("ok.zva"), AppletWriter().Script({0x1B, 'Z', 'V', 'B', 9}).Build(), false));
  CommandRun run = RunCapturing("'" + ZvpackPath() + "' -o '" + File("out") + "' --applet '" + File("ok.zva") + "'", dir);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::exists(File("out")));
}

// A script's source text given as the compiled script is refused before
// anything is written.
TEST_F(ZvpackCommand, RefusesASourceTextAsTheScript) {
  std::string source = "DebugPrint(\"hello\")\n";
  ASSERT_TRUE(WriteWholeFile(File("main.zvs"), Bytes(source.begin(), source.end()), false));
  CommandRun run =
      RunCapturing("'" + ZvpackPath() + "' -o '" + File("a.zva") + "' --script '" + File("main.zvs") + "'", dir);
  // The source text is refused with status 2 and its own message, and no applet is written.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors,
            "zvpack: " + File("main.zvs") + " is no compiled script: compile it with zvc first (see zvpack --help)\n");
  EXPECT_FALSE(fs::exists(File("a.zva")));
}

}  // namespace
