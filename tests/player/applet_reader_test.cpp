// The applet reader: every record, the applet's directory, appended applets,
// label positions, and containers that are cut short, corrupted or hostile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/applet_reader.h"
#include "player/broker.h"
#include "player/line_range.h"
#include "player/linked_file_names.h"
#include "platform/files/assigns.h"
#include "platform/files/chunk_file.h"
#include "player/player_state.h"
#include "player/preload.h"
#include "player/support/temp_dir.h"
#include "tools/zvpack/applet_writer.h"
#include "vm/api.h"
#include "vm/aux.h"
#include "vm/state.h"

namespace {

// Opaque script payload. The reader must hand these bytes back unchanged in scriptBuffer, so the
// tests compare them byte for byte.
const Bytes kScript = {0x1B, 'Z', 'V', 'B', 1, 2, 3, 4, 5};
const Bytes kLogo = {'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7};
const Bytes kTune = {'M', '.', 'K', '.', 9, 8, 7};
const Bytes kBrushData = {0xAA, 0xBB, 0xCC};

// Five preloads of different types, each with its own values, so a field read from the wrong place
// shows up as a mismatch. ReadsEveryRecord expects them in this order with the numeric types 1, 2,
// 5, 7 and 6.
std::vector<AppletPreload> SomePreloads() {
  AppletPreload brush;
  brush.type = uint8_t(PreloadType::Brush);
  brush.id = 2;
  brush.name = "Pics/Brush.png";
  brush.hasData = true;
  brush.data = kBrushData;
  brush.transparency = 0x00FF00;
  brush.loadAlpha = 1;
  brush.line = 42;
  brush.width = 64;
  // A negative height checks that the reader keeps the sign of a 32-bit field.
  brush.height = -48;
  brush.x = 10;
  brush.y = 20;
  brush.globalAlpha = 128;
  AppletPreload anim;
  anim.type = uint8_t(PreloadType::Anim);
  anim.id = 3;
  anim.name = "a.anim";
  // This byte is only written and read back because FullApplet puts a version record above 2
  // before the preloads.
  anim.fromDisk = 1;
  AppletPreload button;
  button.type = uint8_t(PreloadType::Button);
  button.id = 4;
  button.hasName = false;
  // The values 300 (above one byte) and -4 (negative) would come back wrong if a coordinate were
  // read narrower or unsigned.
  button.button[0] = 1, button.button[1] = 2, button.button[2] = 300, button.button[3] = -4;
  AppletPreload sprite;
  sprite.type = uint8_t(PreloadType::Sprite);
  sprite.id = 5;
  sprite.name = "s.png";
  sprite.width = 16, sprite.height = 17, sprite.frames = 8, sprite.framesPerRow = 4, sprite.x = -1, sprite.y = -2;
  AppletPreload key;
  key.type = uint8_t(PreloadType::KeyDown);
  key.id = 6;
  key.name = "ESC";
  key.line = 7;
  return {brush, anim, button, sprite, key};
}

// The writer emits one record per call, in call order. Order matters to the reader: Version(3, 1)
// must come before Preloads for the anim's fromDisk byte to be read, and Script must come last
// because it ends the record loop.
Bytes FullApplet() {
  AppletWriter w;
  w.Skip({1, 2, 3})
      .Version(3, 1)
      .DisplaySize(800, 600)
      .Title("My Applet")
      .DisplayColor(0x123456)
      .DisplayPosition(-5, 7)
      .DisplayDesktop()
      .Text(11, "Name")
      .Text(12, "$VER: app 1.0")
      .Text(13, "thirteen")
      .Text(14, "fourteen")
      .Text(15, "Desc")
      .DisplayMode(2)
      .Backfill(4, {7, uint32_t(-20), 30, 0xFF0000, 0x00FF00})
      .Setting(18, 1)
      .Setting(19, 2)
      .Setting(20, 3)
      .Setting(21, 4)
      .ScreenSize(1024, 768)
      .Setting(23, 8)
      .Setting(24, 5)
      .Setting(25, 6)
      .Preloads(SomePreloads())
      .LineRanges({{1, 100, 1, "main.zvs"}, {101, 150, 1, "inc.zvs"}})
      .Labels({{"MyLabel", 3}, {"OTHER", 5}})
      .LinkedFiles({{"Gfx/Logo.png", kLogo, false}, {"tune.mod", kTune, true}})
      .Script(kScript);
  return w.Build();
}

// Each test gets a fresh VM, a zero-filled player state and a temporary directory. A read can
// change the current directory, so the fixture keeps a handle on the directory it started in.
class AppletReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // An O_PATH handle is enough for fchdir. TearDown uses it to restore the working directory
    // even if the test left it inside the applet's directory.
    savedCwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(savedCwd, 0);
    L = VmOpen();
    ASSERT_NE(L, nullptr);
    state = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
    Reset();
  }
  void TearDown() override {
    // Release reads pointers out of state, so it must run before state is freed. The directory is
    // restored last, after the VM is closed.
    Release();
    std::free(state);
    VmClose(L);
    EXPECT_EQ(fchdir(savedCwd), 0);
    close(savedCwd);
    SetProgramDirectory(nullptr);  // a read names the applet's directory PROGDIR:
  }
  // Frees what a read left, goes back to the directory of the start and
  // starts over with a fresh state and registry.
  void Release() {
    // The preload and line range lists are global, not part of state, so they are freed by their
    // own calls.
    FreePreloadList();
    FreeLineRangeList();
    std::free(state->scriptBuffer);
    std::free(state->linkedFiles);
    std::free(state->linkedFileNames);
    // A read that entered the applet's directory stores the previous directory here. Going back
    // keeps the next read and the next test resolving paths from where they started.
    if (state->startDirFd >= 0) {
      EXPECT_EQ(fchdir(state->startDirFd), 0);
      close(state->startDirFd);
    }
  }
  // The memset clears the pointers Release just freed, so a later Release cannot free them twice.
  // The registry entries "labels" and "script" are set to nil so that nothing from an earlier read
  // survives into the next checks.
  void Reset() {
    std::memset(state, 0, sizeof *state);
    SetPlayerDefaults(state);
    ResetBroker();
    // The reader finds the player state through this registry entry, so it must be set before
    // every read.
    SetRegistryPointer(L, "clargs", state);
    VmPushString(L, "labels");
    VmPushNil(L);
    VmSetTable(L, VM_REGISTRYINDEX);
    VmPushString(L, "script");
    VmPushNil(L);
    VmSetTable(L, VM_REGISTRYINDEX);
  }
  // snprintf cuts a path that is too long for scriptFile instead of overflowing it. The reader may
  // then rewrite scriptFile as an absolute path, as two of the tests below check.
  int32_t ReadFrom(const std::string& path) {
    std::snprintf(state->scriptFile, sizeof state->scriptFile, "%s", path.c_str());
    return ReadApplet(L, state);
  }
  // Every call overwrites the same file in the temporary directory, so tests that read several
  // applets in turn never see stale bytes.
  int32_t Read(const Bytes& applet) { return ReadFrom(dir.Write("app.zva", applet)); }
  // A fresh read of other bytes in the same test.
  int32_t ReadAgain(const Bytes& applet) {
    Release();
    Reset();
    return Read(applet);
  }
  // The argument of the reader's last error, such as the missing path or the text "3.2" for a
  // refused version.
  std::string ErrorText() const { return vmEngine.ErrorArgText; }
  // Reads a linked region back the way the player does: a chunk file name is built from the
  // entry's name, offset and size, and that chunk is then opened. The buffer is 10 bytes larger
  // than the entry, so a chunk that returned too many bytes would show up as a longer string.
  std::string LinkedBytesOf(const zvLinkedFileEntry& e) {
    char name[ZV_CHUNK_NAME_SIZE];
    EXPECT_EQ(BuildChunkFileName(e.name, name, sizeof name, e.offset, e.size, state), 0);
    zvChunkFile* f = OpenChunkFile(name, ZV_FILE_READ);
    // Returns a readable marker instead of failing, so the comparison message names the chunk that
    // could not be opened.
    if (f == nullptr) return "<cannot open " + std::string(name) + ">";
    std::string got(size_t(e.size) + 10, '\0');
    got.resize(size_t(ReadChunkFile(f, got.data(), int32_t(got.size()))));
    CloseChunkFile(f);
    return got;
  }

  TempDir dir;
  int savedCwd = -1;
  VmThread* L = nullptr;
  zvPlayerState* state = nullptr;
};

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(AppletReaderTest, ReadsEveryRecord) {
  ASSERT_EQ(Read(FullApplet()), 0);
  zvPlayerState* s = state;
  EXPECT_EQ(s->isApplet, 1);
  ASSERT_NE(s->scriptBuffer, nullptr);
  EXPECT_EQ(Bytes(s->scriptBuffer, s->scriptBuffer + s->scriptSize), kScript);
  EXPECT_EQ(s->displayWidth, 800);
  EXPECT_EQ(s->displayHeight, 600);
  EXPECT_STREQ(s->title, "My Applet");
  EXPECT_EQ(s->displayColor, 0x123456);
  EXPECT_EQ(s->displayX, -5);
  EXPECT_EQ(s->displayY, 7);
  EXPECT_EQ(s->displayDesktop, 1);
  EXPECT_STREQ(s->appletName, "Name");
  EXPECT_STREQ(s->appletVersion, "$VER: app 1.0");
  EXPECT_STREQ(s->appletDescription, "Desc");
  EXPECT_EQ(s->appletDisplayMode, 2);
  EXPECT_EQ(s->appletBackfillKind, 4);
  EXPECT_EQ(s->appletBackfillBrush, 7);
  EXPECT_EQ(s->appletBackfillPicX, -20);
  EXPECT_EQ(s->appletBackfillPicY, 30);
  EXPECT_EQ(s->appletBackfillStartColor, 0xFF0000);
  EXPECT_EQ(s->appletBackfillEndColor, 0x00FF00);
  EXPECT_EQ(s->appletBorderless, 1);
  EXPECT_EQ(s->appletFixed, 2);
  EXPECT_EQ(s->appletSizeable, 3);
  EXPECT_EQ(s->appletHideTitleBar, 4);
  EXPECT_EQ(s->appletScreenWidth, 1024);
  EXPECT_EQ(s->appletScreenHeight, 768);
  EXPECT_EQ(s->appletDepth, 8);
  EXPECT_EQ(s->appletHidePointer, 5);
  EXPECT_EQ(s->appletNoModeSwitch, 6);
  // After an applet has been read, the registry's script name reads ":none:".
  EXPECT_STREQ(GetRegistryString(L, "script"), ":none:");

  // Labels, lower-cased.
  EXPECT_EQ(LookupLabel(L, "mylabel"), 3);
  // The lookup ignores case as well: "Other" finds the label stored from "OTHER".
  EXPECT_EQ(LookupLabel(L, "Other"), 5);
  EXPECT_EQ(LookupLabel(L, "none"), -1);

  // Line ranges, in order, through broker attribute 19.
  zvLineRange* r = LineRangeListHead();
  ASSERT_NE(r, nullptr);
  // The reader hangs its line ranges on the broker, so the list head and the broker's pointer must
  // be the same object.
  EXPECT_EQ(static_cast<void*>(r), zvBroker.LineRangeList);
  EXPECT_EQ(r->first, 1);
  EXPECT_EQ(r->last, 100);
  EXPECT_EQ(r->base, 1);
  EXPECT_STREQ(r->name, "main.zvs");
  ASSERT_NE(r->next, nullptr);
  EXPECT_EQ(r->next->first, 101);
  EXPECT_STREQ(r->next->name, "inc.zvs");
  EXPECT_EQ(r->next->next, nullptr);

  // Preloads.
  zvPreloadEntry* e = PreloadList;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 1);
  EXPECT_EQ(e->id, 2);
  EXPECT_STREQ(e->name, "Pics/Brush.png");
  // The name has 14 characters, so a length of 15 means nameLength counts the terminating zero.
  EXPECT_EQ(e->nameLength, 15);
  EXPECT_EQ(e->transparency, 0x00FF00);
  EXPECT_EQ(e->loadAlpha, 1);
  EXPECT_EQ(e->line, 42);
  EXPECT_EQ(e->width, 64);
  EXPECT_EQ(e->height, -48);
  EXPECT_EQ(e->x, 10);
  EXPECT_EQ(e->y, 20);
  EXPECT_EQ(e->globalAlpha, 128);
  EXPECT_EQ(e->dataLength, 3);
  // The brush data is not copied into the entry. It stays in the applet file and is reached
  // through dataOffset and dataLength, like a linked file. The name "b.png" only feeds the chunk
  // file name.
  EXPECT_EQ(LinkedBytesOf({"b.png", e->dataOffset, e->dataLength}), Str(kBrushData));
  e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 2);
  EXPECT_EQ(e->fromDisk, 1);  // a version record above 2 came first
  EXPECT_EQ(e->transparency, -1);
  e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 5);
  // The button was written without a name, and the reader leaves name null rather than pointing it
  // at an empty string.
  EXPECT_EQ(e->name, nullptr);
  EXPECT_EQ(e->buttonX1, 1);
  EXPECT_EQ(e->buttonY1, 2);
  EXPECT_EQ(e->buttonX2, 300);
  EXPECT_EQ(e->buttonY2, -4);
  e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 7);
  EXPECT_EQ(e->width, 16);
  EXPECT_EQ(e->height, 17);
  EXPECT_EQ(e->frames, 8);
  EXPECT_EQ(e->framesPerRow, 4);
  EXPECT_EQ(e->x, -1);
  EXPECT_EQ(e->y, -2);
  // The sprite's globalAlpha is 0 even though the brush before it had 128, so no field carries
  // over from one entry to the next.
  EXPECT_EQ(e->globalAlpha, 0);
  e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 6);
  EXPECT_STREQ(e->name, "ESC");
  EXPECT_EQ(e->line, 7);
  EXPECT_EQ(e->next, nullptr);

  // Linked files: inline data gets its own position, data by offset keeps it.
  ASSERT_NE(s->linkedFiles, nullptr);
  EXPECT_STREQ(s->linkedFiles[0].name, "Gfx/Logo.png");
  EXPECT_EQ(s->linkedFiles[0].size, int32_t(kLogo.size()));
  EXPECT_EQ(LinkedBytesOf(s->linkedFiles[0]), Str(kLogo));
  EXPECT_STREQ(s->linkedFiles[1].name, "tune.mod");
  EXPECT_EQ(LinkedBytesOf(s->linkedFiles[1]), Str(kTune));
  // The linked file array ends with an entry whose name is null. The loop in
  // CorruptedBytesNeverCrash relies on that end marker.
  EXPECT_EQ(s->linkedFiles[2].name, nullptr);
}

TEST_F(AppletReaderTest, InlineAndOffsetLinkedFilesKeepTheirPlaces) {
  Bytes applet = AppletWriter().LinkedFiles({{"a", {1, 2}, false}, {"b", {3}, true}}).Script(kScript).Build();
  ASSERT_EQ(Read(applet), 0);
  // Magic, tag, count, total, "a", size: the data follows at 4 + 1 + 8 + 2 + 4.
  EXPECT_EQ(state->linkedFiles[0].offset, 19);
  EXPECT_EQ(state->linkedFiles[0].size, 2);
  // The offset record's data area starts after the script record.
  EXPECT_EQ(state->linkedFiles[1].offset, int32_t(applet.size() - 1));
  // With one byte of data placed at the very end of the file, the expected offset is applet.size()
  // - 1.
  EXPECT_EQ(state->linkedFiles[1].size, 1);
}

TEST_F(AppletReaderTest, ABareFileNameKeepsTheCurrentDirectory) {
  // The applet is named without a directory part. The reader then stays in the current directory,
  // leaves startDirFd at -1 and still stores an absolute scriptFile.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  dir.Write("app.zva", FullApplet());
  ASSERT_EQ(ReadFrom("app.zva"), 0);
  EXPECT_EQ(state->startDirFd, -1);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir.path());
  EXPECT_EQ(std::string(state->scriptFile), dir.File("app.zva"));
}

// 'ZorvanePlayer dir/app.zva': the applet's directory becomes current, and
// its linked files are still found through the absolute host path.
TEST_F(AppletReaderTest, ARelativePathEntersTheAppletsDirectory) {
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  dir.Write("sub/app.zva", FullApplet());
  ASSERT_EQ(ReadFrom("sub/app.zva"), 0);
  EXPECT_GE(state->startDirFd, 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir.File("sub"));
  EXPECT_EQ(std::string(state->scriptFile), dir.File("sub/app.zva"));
  EXPECT_EQ(LinkedBytesOf(state->linkedFiles[0]), Str(kLogo));
  // The directory that was current comes back through startDirFd.
  ASSERT_EQ(fchdir(state->startDirFd), 0);
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir.path());
}

// The applet starts 1000 bytes into the file, and linkedImageBase tells the reader where. The
// preload and linked offsets must still reach the right bytes, so they are read relative to that
// base.
TEST_F(AppletReaderTest, AnAppletAppendedToTheProgramStartsAtTheLinkOffset) {
  Bytes program(1000, 0x90);
  Bytes applet = FullApplet();
  program.insert(program.end(), applet.begin(), applet.end());
  state->linkedImageBase = 1000;
  ASSERT_EQ(ReadFrom(dir.Write("program", program)), 0);
  EXPECT_EQ(state->linkedImageBase, 1000u);
  EXPECT_EQ(Bytes(state->scriptBuffer, state->scriptBuffer + state->scriptSize), kScript);
  EXPECT_STREQ(PreloadList->name, "Pics/Brush.png");
  EXPECT_EQ(LinkedBytesOf({"b.png", PreloadList->dataOffset, PreloadList->dataLength}), Str(kBrushData));
  EXPECT_EQ(LinkedBytesOf(state->linkedFiles[0]), Str(kLogo));
  EXPECT_EQ(LinkedBytesOf(state->linkedFiles[1]), Str(kTune));
}

// The Title, Version(9, 9) and raw tag 200 records after the script would change the title or fail
// the read. The result 0 and the default title prove that none of them is parsed.
TEST_F(AppletReaderTest, RecordsAfterTheScriptAreNeverRead) {
  Bytes applet = AppletWriter().Script(kScript).Title("late").Version(9, 9).Raw({200, 201}).Build();
  ASSERT_EQ(Read(applet), 0);
  EXPECT_STREQ(state->title, "ZorvanePlayer");
}

// Even a zero-length script leaves a non-null buffer, and the trailing 0xFF bytes are never looked
// at.
TEST_F(AppletReaderTest, AnEmptyScriptRecordStillEndsTheLoop) {
  ASSERT_EQ(Read(AppletWriter().Script({}).Raw({0xFF, 0xFF}).Build()), 0);
  EXPECT_NE(state->scriptBuffer, nullptr);
  EXPECT_EQ(state->scriptSize, 0u);
}

TEST_F(AppletReaderTest, VersionRecords) {
  struct Case {
    uint8_t major, minor;
    int32_t code;
  } cases[] = {{3, 1, 0}, {3, 0, 0}, {2, 99, 0}, {1, 0, 0}, {3, 2, 1208}, {4, 0, 1208}, {255, 255, 1208}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAgain(AppletWriter().Version(c.major, c.minor).Script(kScript).Build()), c.code)
        << int(c.major) << "." << int(c.minor);
    if (c.code != 0) {
      // The error argument is the version written as "major.minor", for example "3.2".
      EXPECT_EQ(ErrorText(), std::to_string(c.major) + "." + std::to_string(c.minor));
    }
  }
}

TEST_F(AppletReaderTest, AnAnimEntryHasAFromDiskByteOnlyAfterAVersionAbove2) {
  AppletPreload anim;
  anim.type = uint8_t(PreloadType::Anim);
  anim.id = 1;
  anim.name = "x.anim";
  anim.fromDisk = 1;
  AppletPreload sample;
  sample.type = uint8_t(PreloadType::Sample);
  sample.id = 9;
  sample.name = "x.wav";
  sample.line = 77;
  // A major of 0 stands for no version record at all. Majors 0 and 2 must give a fromDisk of 0.
  for (uint8_t major : {0, 2, 3}) {
    AppletWriter w;
    if (major != 0) w.Version(major, 0);
    ASSERT_EQ(ReadAgain(w.Preloads({anim, sample}).Script(kScript).Build()), 0) << int(major);
    ASSERT_NE(PreloadList, nullptr);
    EXPECT_EQ(PreloadList->fromDisk, major > 2 ? 1 : 0);
    ASSERT_NE(PreloadList->next, nullptr);
    EXPECT_EQ(PreloadList->next->id, 9);
    // The sample after the anim keeps its id, line and name, so the reader used the right entry
    // length whether or not the fromDisk byte was present.
    EXPECT_EQ(PreloadList->next->line, 77);
    EXPECT_STREQ(PreloadList->next->name, "x.wav");
  }
  // A version record after the preloads comes too late for them.
  ASSERT_EQ(ReadAgain(AppletWriter().Preloads({anim, sample}).Version(3, 0).Script(kScript).Build()), 0);
  EXPECT_EQ(PreloadList->fromDisk, 0);
  EXPECT_EQ(PreloadList->next->id, 9);
}

// Backfill kind 0 carries no values, kind 2 carries two colours, and kind 9 is kept as given. Each
// following record (DisplayColor, Title) is still read correctly, which shows how many bytes the
// reader consumed for each kind.
TEST_F(AppletReaderTest, BackfillKinds) {
  ASSERT_EQ(Read(AppletWriter().Backfill(0, {}).DisplayColor(77).Script(kScript).Build()), 0);
  EXPECT_EQ(state->appletBackfillKind, 0);
  EXPECT_EQ(state->displayColor, 77);
  ASSERT_EQ(ReadAgain(AppletWriter().Backfill(2, {1, 2}).Script(kScript).Build()), 0);
  EXPECT_EQ(state->appletBackfillStartColor, 1);
  EXPECT_EQ(state->appletBackfillEndColor, 2);
  EXPECT_EQ(state->appletBackfillBrush, 0);
  ASSERT_EQ(ReadAgain(AppletWriter().Backfill(9, {}).Title("t").Script(kScript).Build()), 0);
  EXPECT_EQ(state->appletBackfillKind, 9);
  EXPECT_STREQ(state->title, "t");
}

// A second record of the same kind replaces the first list instead of adding to it. The first
// preload record even holds two entries, and none of them remains.
TEST_F(AppletReaderTest, RepeatedRecordsReplaceTheirLists) {
  AppletPreload a, b;
  a.name = "first.iff";
  b.name = "second.iff";
  b.id = 8;
  Bytes applet = AppletWriter()
                     .Preloads({a, a})
                     .Preloads({b})
                     .LineRanges({{1, 2, 3, "x"}})
                     .LineRanges({{4, 5, 6, "y"}})
                     .Labels({{"old", 1}})
                     .Labels({{"new", 2}})
                     .LinkedFiles({{"one", {1}, false}})
                     .LinkedFiles({{"two", {2}, true}})
                     .Script(kScript)
                     .Build();
  ASSERT_EQ(Read(applet), 0);
  ASSERT_NE(PreloadList, nullptr);
  EXPECT_STREQ(PreloadList->name, "second.iff");
  EXPECT_EQ(PreloadList->next, nullptr);
  ASSERT_NE(LineRangeListHead(), nullptr);
  EXPECT_STREQ(LineRangeListHead()->name, "y");
  EXPECT_EQ(LineRangeListHead()->next, nullptr);
  EXPECT_EQ(LookupLabel(L, "old"), -1);
  EXPECT_EQ(LookupLabel(L, "new"), 2);
  EXPECT_STREQ(state->linkedFiles[0].name, "two");
  EXPECT_EQ(state->linkedFiles[1].name, nullptr);
}

// Each text is cut to fit its field. Title, name and label keep 255 characters, the line range
// name ZV_LINE_RANGE_NAME_SIZE - 1 and the preload name ZV_PATH_SIZE - 1.
TEST_F(AppletReaderTest, LongTextsAreCutToTheirFields) {
  std::string huge(3000, 'N');
  AppletPreload p;
  p.name = huge;
  Bytes applet = AppletWriter()
                     .Title(std::string(300, 'T'))
                     .Text(11, huge)
                     .Text(13, huge)
                     .Labels({{std::string(300, 'L'), 4}})
                     .LineRanges({{1, 2, 3, huge}})
                     .Preloads({p})
                     .Script(kScript)
                     .Build();
  ASSERT_EQ(Read(applet), 0);
  EXPECT_EQ(std::string(state->title), std::string(255, 'T'));
  EXPECT_EQ(std::string(state->appletName), std::string(255, 'N'));
  // The 300-character label was stored cut to 255 characters and lower-cased, which is why the
  // lookup uses 'l'.
  EXPECT_EQ(LookupLabel(L, std::string(255, 'l').c_str()), 4);
  EXPECT_EQ(std::string(LineRangeListHead()->name), std::string(ZV_LINE_RANGE_NAME_SIZE - 1, 'N'));
  EXPECT_EQ(std::string(PreloadList->name), std::string(ZV_PATH_SIZE - 1, 'N'));
}

TEST_F(AppletReaderTest, NonPositiveCountsReadNothing) {
  // Read as signed 32-bit values, 0x80000000 and 0xFFFFFFFF are negative. Like 0, they must read
  // no entries and consume only the record's 4-byte count.
  for (uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    Bytes payload;
    AppendBE32(payload, count);
    for (uint8_t tag : {2, 8, 9}) {
      Bytes record = {tag};
      record.insert(record.end(), payload.begin(), payload.end());
      EXPECT_EQ(ReadAgain(AppletWriter().Raw(record).Title("after").Script(kScript).Build()), 0)
          << int(tag) << " " << count;
      // The title written after the count is still found, so the reader skipped exactly the count
      // and nothing more.
      EXPECT_STREQ(state->title, "after");
      EXPECT_EQ(PreloadList, nullptr);
    }
  }
  // An empty label record still makes the table.
  ASSERT_EQ(ReadAgain(AppletWriter().Labels({}).Script(kScript).Build()), 0);
  VmPushString(L, "labels");
  VmGetTable(L, VM_REGISTRYINDEX);
  EXPECT_EQ(VmType(L, -1), VM_TTABLE);
  VmPop(L, 1);
}

TEST_F(AppletReaderTest, MissingAndForeignFiles) {
  std::string missing = dir.File("none.zva");
  // A missing file gives 1212 with the full path as its error argument.
  EXPECT_EQ(ReadFrom(missing), 1212);
  EXPECT_EQ(ErrorText(), missing);
  EXPECT_STREQ(GetRegistryString(L, "script"), "");  // the file was never opened

  struct Case {
    Bytes bytes;
  } foreign[] = {{{}}, {{'Z', 'V', 'A', 0}}, {{'Z', 'V', 'A', 1, 1, 0, 0, 0, 0}}, {{'Z', 'V', 'B', 0, 1, 0, 0, 0, 0}}};
  for (const Case& c : foreign) {
    EXPECT_EQ(ReadAgain(c.bytes), 1210);
    EXPECT_EQ(ErrorText(), "app.zva");
    EXPECT_EQ(state->isApplet, 0);
    EXPECT_STREQ(GetRegistryString(L, "script"), ":none:");
  }
  // An appended applet whose offset lies beyond the program.
  Release();
  Reset();
  // A base beyond the 5000th byte points past this file, and the reader refuses it with the same
  // 1210.
  state->linkedImageBase = 5000;
  EXPECT_EQ(Read(FullApplet()), 1210);
}

// Builds a raw record from its leading bytes, then each word as 4 big-endian bytes, then any
// trailing bytes.
Bytes Record(std::initializer_list<uint8_t> head, std::initializer_list<uint32_t> words = {}, Bytes tail = {}) {
  Bytes b(head);
  for (uint32_t w : words) AppendBE32(b, w);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// Lengths or counts that run past the file give 1197. Values outside their range (tags above 26,
// preload types above 8, a negative title length, names longer than their stated total) give 1209.
// Whichever fails, "script" still reads ":none:".
TEST_F(AppletReaderTest, BrokenContainersAreRefused) {
  AppletPreload unknown;
  unknown.type = 9;
  AppletPreload farName;
  farName.name = "x";
  struct Case {
    const char* what;
    Bytes applet;
    int32_t code;
  } cases[] = {
      {"no script", AppletWriter().Title("t").Build(), 1197},
      {"a tag beyond 26", AppletWriter().Raw({27}).Script(kScript).Build(), 1209},
      {"tag 255", AppletWriter().Raw({255}).Script(kScript).Build(), 1209},
      {"a preload type beyond 8", AppletWriter().Preloads({unknown}).Script(kScript).Build(), 1209},
      {"a skip past the end", AppletWriter().Raw(Record({0}, {0xFFFFFFF0u})).Script(kScript).Build(), 1197},
      {"a script past the end", AppletWriter().Raw(Record({1}, {100}, {1, 2, 3})).Build(), 1197},
      {"a script of 4 GiB", AppletWriter().Raw(Record({1}, {0xFFFFFFFFu})).Build(), 1197},
      {"preload count beyond the bytes", AppletWriter().Raw(Record({2}, {0x7FFFFFFF})).Script(kScript).Build(), 1197},
      {"preload name beyond the applet",
       AppletWriter().Raw(Record({2}, {1}, Record({1}, {1, 0xFFFFFF00u, 5, 0, 0, 0, 0, 0}, Bytes(10, 0)))).Script(kScript).Build(),
       1197},
      {"preload name length beyond the applet",
       AppletWriter().Raw(Record({2}, {1}, Record({1}, {1, 4, 0xFFFFFFFFu, 0, 0, 0, 0, 0}, Bytes(10, 0)))).Script(kScript).Build(),
       1197},
      {"preload data beyond the applet",
       AppletWriter().Raw(Record({2}, {1}, Record({3}, {1, 0, 0, 8, 0x7FFFFFFF, 0, 0, 0}))).Script(kScript).Build(), 1197},
      {"negative title length", AppletWriter().Raw({4, 0xFF, 0xFF}).Script(kScript).Build(), 1209},
      {"title past the end", AppletWriter().Raw({4, 0x7F, 0xFF, 'a'}).Build(), 1197},
      {"a string without its end", AppletWriter().Raw({11, 'a', 'b'}).Build(), 1197},
      {"line ranges beyond the bytes", AppletWriter().Raw(Record({8}, {0x10000000})).Script(kScript).Build(), 1197},
      {"labels beyond the bytes", AppletWriter().Raw(Record({9}, {0x10000000})).Script(kScript).Build(), 1197},
      {"linked files beyond the bytes", AppletWriter().Raw(Record({26}, {0xFFFFFFFFu, 0})).Script(kScript).Build(), 1197},
      {"linked names beyond the bytes", AppletWriter().Raw(Record({26}, {1, 0xFFFFFFF0u})).Script(kScript).Build(), 1197},
      {"linked names longer than their total",
       AppletWriter().LinkedNamesTotal(0).LinkedFiles({{"abcdef", {1}, false}}).Script(kScript).Build(), 1209},
      {"inline linked data past the end", AppletWriter().Raw(Record({26}, {1, 2}, Record({'a', 0}, {50}))).Build(), 1197},
      {"linked data by offset beyond the applet",
       AppletWriter().Raw(Record({26}, {1, 2}, Record({'a', 0}, {0xFFFFFFFFu, 10, 0xFFFFFFF8u}))).Script(kScript).Build(),
       1197},
      {"a version record cut short", AppletWriter().Raw({10, 3}).Build(), 1197},
  };
  // Every case runs through ReadAgain, so each one starts from a released and reset state.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAgain(c.applet), c.code) << c.what;
    EXPECT_STREQ(GetRegistryString(L, "script"), ":none:") << c.what;
  }
}

// Every strict prefix of a valid applet fails cleanly, and nothing that was
// read before the failure leaks (the sanitizer's leak check sees to that).
TEST_F(AppletReaderTest, EveryStrictPrefixFails) {
  Bytes applet = FullApplet();
  // Prefixes of up to 4 bytes give 1210. Every longer prefix cuts a record, or omits the script,
  // and gives 1197.
  for (size_t n = 0; n < applet.size(); n++) {
    int32_t code = ReadAgain(Bytes(applet.begin(), applet.begin() + long(n)));
    EXPECT_EQ(code, n <= 4 ? 1210 : 1197) << "prefix of " << n << " bytes";
  }
  // The whole applet still reads after all those failed reads, which shows that a failure leaves
  // nothing behind that disturbs the next read.
  EXPECT_EQ(ReadAgain(applet), 0);
}

// Every byte of a valid applet changed to three values: the reader returns a
// code, reads nothing outside the file and keeps nothing it does not own.
TEST_F(AppletReaderTest, CorruptedBytesNeverCrash) {
  Bytes applet = FullApplet();
  for (size_t i = 0; i < applet.size(); i++) {
    // Each byte is tried as 0x00, as 0xFF and with its lowest bit flipped. The flip alone already
    // gives more than one value per position.
    for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(applet[i] ^ 0x01)}) {
      Bytes bad = applet;
      bad[i] = v;
      int32_t code = ReadAgain(bad);
      EXPECT_TRUE(code == 0 || code == 1197 || code == 1208 || code == 1209 || code == 1210)
          << "byte " << i << " = " << int(v) << " gave " << code;
      if (code == 0) {
        ASSERT_NE(state->scriptBuffer, nullptr);
        for (zvPreloadEntry* e = PreloadList; e != nullptr; e = e->next) {
          EXPECT_LE(e->type, 8);
          if (e->name != nullptr) {
            EXPECT_LT(std::strlen(e->name), size_t(ZV_PATH_SIZE));
          }
          // The sum is taken in 64 bits so that a huge offset plus a size cannot wrap around and
          // pass the check.
          EXPECT_LE(int64_t(e->dataOffset) + e->dataLength, int64_t(bad.size()));
        }
        // The loop stops at the entry with a null name, or at once when there is no array.
        for (const zvLinkedFileEntry* f = state->linkedFiles; f != nullptr && f->name != nullptr; f++)
          EXPECT_LE(int64_t(f->offset) + f->size, int64_t(bad.size()));
      }
    }
  }
}

TEST_F(AppletReaderTest, LabelPositionsMustLieInTheMainFunction) {
  ASSERT_EQ(Read(AppletWriter().Labels({{"a", 0}, {"b", 9}}).Script(kScript).Build()), 0);
  // Positions must lie from 0 up to one less than the given limit. With positions 0 and 9, a limit
  // of 10 passes and a limit of 9 fails with 1209.
  EXPECT_EQ(CheckLabelRange(L, 10), 0);
  EXPECT_EQ(CheckLabelRange(L, 9), 1209);
  ASSERT_EQ(ReadAgain(AppletWriter().Labels({{"a", -1}}).Script(kScript).Build()), 0);
  // A negative position fails whatever the limit.
  EXPECT_EQ(CheckLabelRange(L, 10), 1209);
  ASSERT_EQ(ReadAgain(AppletWriter().Script(kScript).Build()), 0);
  EXPECT_EQ(CheckLabelRange(L, 0), 0);  // no label table at all
  int top = VmGetTop(L);
  // With no function on top of the VM stack, the check returns 0 and leaves the stack height as it
  // was.
  EXPECT_EQ(CheckLabelPositions(L), 0);  // no function on top
  EXPECT_EQ(VmGetTop(L), top);
}

}  // namespace
