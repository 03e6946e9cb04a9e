// The preload runner: the calls it makes for each entry (commands found as
// script globals, called with the entry's values, an options table for the
// picture and anim loaders, sub-file names for data inside the applet), the
// cache marking of pictures preloaded more than once, and what a failing
// entry leaves for the report: its code, its line and its command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "player/broker.h"
#include "player/preload.h"
#include "player/preload_runner.h"
#include "player/runtime.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "vm/api.h"
#include "vm/aux.h"

namespace {

// ---- Fake loader commands ---------------------------------------------------------

struct Recorded {
  // Built by FakeCommand from the command's name and each argument as ValueText renders it, so
  // whole call sequences compare as plain strings.
  std::string call;     // "name(arg, arg, {key=value, ...})"
  int32_t line;         // CurrentLine during the call
  std::string command;  // CurrentCommandName during the call
  // The broker's preloading and quiet flags as they stood during the call, not after the run.
  int32_t preloading, quiet;
};

// Every fake call, in order; SetUp clears it, and tests that run several cases clear it between
// them.
std::vector<Recorded> Calls;
// A fake named here returns this code instead of 0.
std::map<std::string, uint32_t> FailWith;  // command -> code it returns
// The named fake calls CheckArgCount with 0 and 1 after recording; the tests expect that to raise
// code 1192.
std::string RaiseIn;                       // command that raises 1192 through the argument check

// Renders one stack value. Numbers use %.14g, so whole values print without a decimal point:
// 16711935 stays "16711935" and -7 stays "-7". Strings are quoted, tables are rendered field by
// field, and other types become "?".
std::string ValueText(VmThread* L, int index) {
  switch (VmType(L, index)) {
    case VM_TNUMBER: {
      char text[64];
      std::snprintf(text, sizeof text, "%.14g", VmToNumber(L, index));
      return text;
    }
    case VM_TSTRING: return "\"" + std::string(VmToString(L, index)) + "\"";
    case VM_TTABLE: {
      std::vector<std::string> fields;
      // The absolute index is needed because the pushes below would shift a relative index such as
      // -1 off the table.
      int t = VmAbsIndex(L, index);
      VmPushNil(L);
      while (VmNext(L, t)) {
        VmPushValue(L, -2);  // a copy of the key to read, the original stays for VmNext
        std::string key = VmToString(L, -1);
        VmPop(L, 1);
        // With the copy popped, the value is on top and the key is below it; the value is rendered
        // before being popped.
        fields.push_back(key + "=" + ValueText(L, -1));
        // Popping only the value leaves the key in place for the next VmNext.
        VmPop(L, 1);
      }
      // Fields are sorted by text so the order does not depend on table traversal; the expected
      // strings list the keys alphabetically.
      std::sort(fields.begin(), fields.end());
      std::string text = "{";
      for (size_t i = 0; i < fields.size(); i++) text += (i ? ", " : "") + fields[i];
      return text + "}";
    }
    case VM_TNIL: return "nil";
    default: return "?";
  }
}

// One C function serves every loader name: upvalue 1 holds the name it was registered under. It
// records before failing or raising, so a failing call still appears in Calls.
VmCommandResult FakeCommand(VmThread* L) {
  std::string name = VmToString(L, VmUpvalueIndex(1));
  std::string call = name + "(";
  // Arguments from 1 to the top, in order.
  for (int i = 1; i <= VmGetTop(L); i++) call += (i > 1 ? ", " : "") + ValueText(L, i);
  call += ")";
  Calls.push_back({call, vmEngine.CurrentLine, vmEngine.CurrentCommandName, zvBroker.PreloadingFlag,
                   zvBroker.QuietFlag});
  if (name == RaiseIn) CheckArgCount(L, 0, 1);
  auto failing = FailWith.find(name);
  // Success (0) unless FailWith names this command.
  return failing != FailWith.end() ? failing->second : 0;
}

// The nine globals RegisterAllFakes installs; the failure test leaves one of them unset to make a
// command missing.
const char* const LoaderNames[] = {"loadbgpic",    "loadbrush",     "loadanim",   "openmusic", "loadsample",
                                   "createbutton", "createkeydown", "loadsprite", "openfile"};

class PreloadRunner : public ::testing::Test {
 protected:
  // Engine globals and the broker are reset before the VM opens, so each test starts with zero
  // flags and no leftover list.
  void SetUp() override {
    VmResetEngineGlobals();
    InstallRuntimeHooks();
    ResetBroker();
    Calls.clear();
    FailWith.clear();
    RaiseIn.clear();
    L = VmOpen();
    ASSERT_NE(L, nullptr);
    // calloc zero-fills the state, so isApplet, quiet and linkedImageBase stay 0 unless a test
    // sets them.
    state = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
    ASSERT_NE(state, nullptr);
    // This path ends every sub-file name, as in "@/apps/demo.zva".
    std::snprintf(state->scriptFile, sizeof state->scriptFile, "/apps/demo.zva");
    SetRegistryPointer(L, "clargs", state);
    // Add appends through tail, so it has to start at the list head.
    tail = &PreloadList;
  }
  // The list is freed before the VM closes. Hooks return to a default-constructed VmHostHooks, and
  // the globals are reset so nothing carries into the next test.
  void TearDown() override {
    FreePreloadList();
    VmClose(L);
    std::free(state);
    ResetBroker();
    vmHostHooks = VmHostHooks{};
    VmResetEngineGlobals();
  }

  // Each name is stored as a global whose closure carries the same name as its single upvalue.
  void RegisterFakes(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      VmPushString(L, name);
      VmPushString(L, name);
      VmPushNativeClosure(L, FakeCommand, 1);
      VmSetTable(L, VM_GLOBALSINDEX);
    }
  }
  void RegisterAllFakes() {
    for (const char* name : LoaderNames) RegisterFakes({name});
  }

  // Appends an entry as the applet reader makes it: zero-filled, no
  // transparency and no global alpha.
  zvPreloadEntry* Add(int32_t type, int32_t id, const char* name, int32_t line) {
    // calloc leaves every field that is not set below at 0. The name is duplicated so the list
    // owns its copy; a null name stays null, as for a button.
    zvPreloadEntry* e = static_cast<zvPreloadEntry*>(std::calloc(1, sizeof(zvPreloadEntry)));
    e->type = type;
    e->id = id;
    e->name = name != nullptr ? strdup(name) : nullptr;
    e->line = line;
    // -1 means no transparency. Brushes with -1 omit the key from their options, while an explicit
    // 0 shows as transparency=0.
    e->transparency = -1;
    // Sprites start with globalAlpha 0, which appears as globalalpha=0 in their options. For
    // brushes -1 omits the key: brush 2 set to 128 shows globalalpha=128, and brush 3 left at -1
    // shows none.
    e->globalAlpha = type == ZV_PRELOAD_SPRITE ? 0 : -1;
    *tail = e;
    // Moving tail to the new entry's next pointer keeps list order equal to Add order, which is
    // the order the calls are expected in.
    tail = &e->next;
    return e;
  }

  std::vector<std::string> CallTexts() const {
    std::vector<std::string> texts;
    for (const Recorded& r : Calls) texts.push_back(r.call);
    return texts;
  }

  VmThread* L = nullptr;
  zvPlayerState* state = nullptr;
  // The address of the last next pointer; tests point it back at &PreloadList whenever the list is
  // rebuilt.
  zvPreloadEntry** tail = nullptr;
};

// ---- The call sequence ------------------------------------------------------------

TEST_F(PreloadRunner, EveryEntryTypeCallsItsCommandWithItsValuesInListOrder) {
  RegisterAllFakes();
  zvPreloadEntry* e = Add(ZV_PRELOAD_BGPIC, 1, "back.iff", 10);
  e = Add(ZV_PRELOAD_BRUSH, 2, "ball.png", 11);
  // Every option field set here comes back as a key of the loadbrush table.
  e->width = 32, e->height = 24, e->x = 5, e->y = -7, e->loadAlpha = 1, e->globalAlpha = 128;
  e = Add(ZV_PRELOAD_BRUSH, 3, "key.iff", 12);
  e->transparency = 0xFF00FF;
  e = Add(ZV_PRELOAD_ANIM, 4, "walk.anim", 13);
  e->fromDisk = 1;
  e = Add(ZV_PRELOAD_ANIM, 5, "run.anim", 14);
  e->transparency = 0, e->loadAlpha = 1;
  Add(ZV_PRELOAD_MUSIC, 6, "song.mod", 15);
  Add(ZV_PRELOAD_SAMPLE, 7, "beep.wav", 16);
  // A button has no name; its four coordinates are passed as separate numbers, with -1 passed
  // through unchanged.
  e = Add(ZV_PRELOAD_BUTTON, 8, nullptr, 17);
  e->buttonX1 = 10, e->buttonY1 = 20, e->buttonX2 = 110, e->buttonY2 = -1;
  Add(ZV_PRELOAD_KEYDOWN, 9, "ESC", 18);
  e = Add(ZV_PRELOAD_SPRITE, 10, "hero.png", 19);
  e->width = 16, e->height = 16, e->frames = 8, e->framesPerRow = 4;
  Add(ZV_PRELOAD_FILE, 11, "data.txt", 20);

  // The value set here is checked after the run to show the runner restores it.
  vmEngine.CurrentLine = 77;
  ASSERT_EQ(RunPreloads(L, state), 0);
  // The background's third argument, 4294967295, equals its transparency of -1 read as an unsigned
  // 32-bit number. The file entry's third argument is 1005.
  const std::vector<std::string> expected = {
      "loadbgpic(1, \"back.iff\", 4294967295)",
      "loadbrush(2, \"ball.png\", {globalalpha=128, height=24, loadalpha=1, width=32, x=5, y=-7})",
      "loadbrush(3, \"key.iff\", {height=0, loadalpha=0, transparency=16711935, width=0, x=0, y=0})",
      "loadanim(4, \"walk.anim\", {fromdisk=1, loadalpha=0})",
      "loadanim(5, \"run.anim\", {fromdisk=0, loadalpha=1, transparency=0})",
      "openmusic(6, \"song.mod\")",
      "loadsample(7, \"beep.wav\")",
      "createbutton(8, 10, 20, 110, -1)",
      "createkeydown(9, \"ESC\")",
      "loadsprite(10, \"hero.png\", {fpr=4, frames=8, globalalpha=0, height=16, loadalpha=0, width=16, x=0, y=0})",
      "openfile(11, \"data.txt\", 1005)",
  };
  EXPECT_EQ(CallTexts(), expected);
  // The button sets no name of its own and sees "----", the value the name holds between entries.
  const char* commands[] = {"LoadBGPic",  "LoadBrush", "LoadBrush",     "LoadAnim",   "LoadAnim", "OpenMusic",
                            "LoadSample", "----",      "CreateKeyDown", "LoadSprite", "OpenFile"};
  ASSERT_EQ(Calls.size(), std::size(commands));
  for (size_t i = 0; i < Calls.size(); i++) {
    // Lines run from 10 to 20 because the entries were added with those lines and each entry makes
    // exactly one call.
    EXPECT_EQ(Calls[i].line, int32_t(10 + i)) << Calls[i].call;
    EXPECT_EQ(Calls[i].command, commands[i]) << Calls[i].call;  // a button keeps the name before it
    EXPECT_EQ(Calls[i].preloading, 1);
  }
  // Afterwards: the list freed, the attributes back, the line restored.
  EXPECT_EQ(PreloadList, nullptr);
  EXPECT_EQ(zvBroker.PreloadingFlag, 0);
  EXPECT_EQ(vmEngine.CurrentLine, 77);
  EXPECT_STREQ(vmEngine.CurrentCommandName, "----");
}

TEST_F(PreloadRunner, QuietWhilePreloadingAnAppletThenTheOptionAgain) {
  RegisterAllFakes();
  const struct {
    int32_t isApplet, quiet, during;
  } cases[] = {{1, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 1}};
  for (const auto& c : cases) {
    Calls.clear();
    // The previous successful run emptied the list, so appending starts again at the head.
    tail = &PreloadList;
    Add(ZV_PRELOAD_SAMPLE, 1, "a.wav", 1);
    state->isApplet = c.isApplet;
    state->quiet = c.quiet;
    ASSERT_EQ(RunPreloads(L, state), 0);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].quiet, c.during) << c.isApplet << c.quiet;
    EXPECT_EQ(zvBroker.QuietFlag, c.quiet) << c.isApplet << c.quiet;
  }
}

TEST_F(PreloadRunner, AnEmptyListOnlySetsTheAttributesBack) {
  RegisterAllFakes();
  state->quiet = 1;
  vmEngine.CurrentLine = 5;
  // The preloading attribute is set by hand to show that even an empty run clears it, while the
  // line is left alone.
  SetAttribute(L, ZVA_PRELOADING, 1);
  EXPECT_EQ(RunPreloads(L, state), 0);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(zvBroker.PreloadingFlag, 0);
  EXPECT_EQ(zvBroker.QuietFlag, 1);
  EXPECT_EQ(vmEngine.CurrentLine, 5);
}

TEST_F(PreloadRunner, DataInsideTheAppletLoadsThroughSubFileNamesWhileCacheKeysKeepTheName) {
  RegisterAllFakes();
  // Sub-file names take the form ":::chunk" plus (base + offset) ":" length "*" extension "@"
  // script. Here 1000 + 100 gives chunk1100:50 with ".IFF" kept from the name, and 1000 + 4096
  // gives chunk5096:1.
  state->linkedImageBase = 1000;  // an applet appended to the program
  zvPreloadEntry* e = Add(ZV_PRELOAD_BRUSH, 1, "gfx/Logo.IFF", 3);
  e->dataOffset = 100, e->dataLength = 50;
  e = Add(ZV_PRELOAD_SPRITE, 2, "gfx/logo.iff", 4);
  e->dataOffset = 100, e->dataLength = 50;
  e = Add(ZV_PRELOAD_SAMPLE, 3, "snd/beep.wav", 5);
  e->dataOffset = 4096, e->dataLength = 1;
  Add(ZV_PRELOAD_MUSIC, 4, "outside.mod", 6);  // data length 0: a file outside the applet
  ASSERT_EQ(RunPreloads(L, state), 0);
  // "gfx/Logo.IFF" and "gfx/logo.iff" match without regard to case, so the brush carries cache and
  // the sprite cachedload. Both keys hold the entry names, not the sub-file names.
  const std::vector<std::string> expected = {
      "loadbrush(1, \":::chunk1100:50*.IFF@/apps/demo.zva\", {cache=\"gfx/Logo.IFF\", cachealpha=0, height=0, "
      "loadalpha=0, width=0, x=0, y=0})",
      "loadsprite(2, \":::chunk1100:50*.iff@/apps/demo.zva\", {cachedload=\"gfx/logo.iff\", fpr=0, frames=0, "
      "globalalpha=0, height=0, loadalpha=0, width=0, x=0, y=0})",
      "loadsample(3, \":::chunk5096:1*.wav@/apps/demo.zva\")",
      "openmusic(4, \"outside.mod\")",
  };
  EXPECT_EQ(CallTexts(), expected);
}

// ---- Cache marking ----------------------------------------------------------------

TEST_F(PreloadRunner, PicturesOfOneFileShareOneCachedCopy) {
  struct Entry {
    int32_t type;
    const char* name;
    int32_t loadAlpha;
    // From the cases: brushes and sprites with a name are grouped by name without regard to case.
    // The first entry of a group of two or more gets cache, and later ones get cachedLoad. The
    // first gets cacheAlpha only when a later entry loads alpha and it does not. Single entries,
    // other types and null names stay unmarked.
    int32_t cache, cacheAlpha, cachedLoad;  // expected marks
  };
  const struct {
    const char* what;
    std::vector<Entry> entries;
  } cases[] = {
      {"three brushes, only the third with alpha",
       {{ZV_PRELOAD_BRUSH, "Pic.iff", 0, 1, 1, 0},
        {ZV_PRELOAD_BRUSH, "pic.IFF", 0, 0, 0, 1},
        {ZV_PRELOAD_BRUSH, "PIC.iff", 1, 0, 0, 1}}},
      {"the first has alpha itself",
       {{ZV_PRELOAD_BRUSH, "a.png", 1, 1, 0, 0}, {ZV_PRELOAD_BRUSH, "a.png", 1, 0, 0, 1}}},
      {"a brush and a sprite",
       {{ZV_PRELOAD_SPRITE, "s.png", 0, 1, 0, 0}, {ZV_PRELOAD_BRUSH, "S.PNG", 0, 0, 0, 1}}},
      {"other types and other names do not take part",
       {{ZV_PRELOAD_BRUSH, "x.iff", 0, 0, 0, 0},
        {ZV_PRELOAD_ANIM, "x.iff", 1, 0, 0, 0},
        {ZV_PRELOAD_BGPIC, "x.iff", 0, 0, 0, 0},
        {ZV_PRELOAD_BRUSH, "y.iff", 0, 0, 0, 0},
        {ZV_PRELOAD_BRUSH, nullptr, 0, 0, 0, 0},
        {ZV_PRELOAD_SPRITE, nullptr, 0, 0, 0, 0}}},
      {"two files interleaved",
       {{ZV_PRELOAD_BRUSH, "a", 0, 1, 0, 0},
        {ZV_PRELOAD_BRUSH, "b", 0, 1, 1, 0},
        {ZV_PRELOAD_SPRITE, "a", 0, 0, 0, 1},
        {ZV_PRELOAD_BRUSH, "b", 1, 0, 0, 1}}},
  };
  for (const auto& c : cases) {
    FreePreloadList();
    tail = &PreloadList;
    std::vector<zvPreloadEntry*> made;
    for (const Entry& e : c.entries) made.push_back(Add(e.type, 1, e.name, 1));
    // Add takes no loadAlpha, so it is set afterwards.
    for (size_t i = 0; i < made.size(); i++) made[i]->loadAlpha = c.entries[i].loadAlpha;
    // Marking is called on its own here; no command is called.
    MarkPreloadCache();
    for (size_t i = 0; i < made.size(); i++) {
      EXPECT_EQ(made[i]->cache, c.entries[i].cache) << c.what << " #" << i;
      EXPECT_EQ(made[i]->cacheAlpha, c.entries[i].cacheAlpha) << c.what << " #" << i;
      EXPECT_EQ(made[i]->cachedLoad, c.entries[i].cachedLoad) << c.what << " #" << i;
    }
  }
}

TEST_F(PreloadRunner, TheRunnerMarksBeforeItCalls) {
  RegisterAllFakes();
  Add(ZV_PRELOAD_BRUSH, 1, "Pic.iff", 1);
  Add(ZV_PRELOAD_BRUSH, 2, "pic.IFF", 2);
  Add(ZV_PRELOAD_BRUSH, 3, "PIC.iff", 3)->loadAlpha = 1;
  ASSERT_EQ(RunPreloads(L, state), 0);
  // The first call already carries cachealpha=1 because the third entry loads alpha, so marking
  // happened before any call.
  const std::vector<std::string> expected = {
      "loadbrush(1, \"Pic.iff\", {cache=\"Pic.iff\", cachealpha=1, height=0, loadalpha=0, width=0, x=0, y=0})",
      "loadbrush(2, \"pic.IFF\", {cachedload=\"pic.IFF\", height=0, loadalpha=0, width=0, x=0, y=0})",
      "loadbrush(3, \"PIC.iff\", {cachedload=\"PIC.iff\", height=0, loadalpha=1, width=0, x=0, y=0})",
  };
  EXPECT_EQ(CallTexts(), expected);
}

// ---- Failures ---------------------------------------------------------------------

TEST_F(PreloadRunner, AFailingEntryEndsTheRunAtItsLineAndCommand) {
  const struct {
    const char* what;
    int32_t type;
    // Null means the command global is absent, which is expected to give 1132.
    const char* failing;  // the fake that fails; null: the command is missing
    bool raise;           // raises through the argument check instead of returning
    int32_t code;
    const char* command;  // CurrentCommandName for the report
  } cases[] = {
      {"a sample returns its code", ZV_PRELOAD_SAMPLE, "loadsample", false, 1044, "LoadSample"},
      {"a brush returns its code", ZV_PRELOAD_BRUSH, "loadbrush", false, 1044, "LoadBrush"},
      {"a sample raises", ZV_PRELOAD_SAMPLE, "loadsample", true, 1192, "LoadSample"},
      {"a sprite raises", ZV_PRELOAD_SPRITE, "loadsprite", true, 1192, "LoadSprite"},
      {"a missing sample command", ZV_PRELOAD_SAMPLE, nullptr, false, 1132, "LoadSample"},
      {"a missing anim command", ZV_PRELOAD_ANIM, nullptr, false, 1132, "LoadAnim"},
      {"a button keeps the name before it", ZV_PRELOAD_BUTTON, "createbutton", true, 1192, "Before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreePreloadList();
    tail = &PreloadList;
    Calls.clear();
    FailWith.clear();
    RaiseIn.clear();
    // Every fake is registered except, in a missing-command case, the command that case removes.
    for (const char* name : LoaderNames)
      if (c.failing != nullptr || name != std::string(c.type == ZV_PRELOAD_SAMPLE ? "loadsample" : "loadanim"))
        RegisterFakes({name});
    if (c.failing == nullptr) {
      // Setting the global to nil is still needed because earlier cases registered it in this same
      // VM.
      VmPushString(L, c.type == ZV_PRELOAD_SAMPLE ? "loadsample" : "loadanim");
      VmPushNil(L);
      VmSetTable(L, VM_GLOBALSINDEX);
    } else if (c.raise) {
      RaiseIn = c.failing;
    } else {
      FailWith[c.failing] = uint32_t(c.code);
    }
    // A succeeding file entry goes first, so the failure happens partway through the list.
    zvPreloadEntry* file = Add(ZV_PRELOAD_FILE, 1, "first.txt", 7);
    Add(c.type, 2, "failing.dat", 42);
    Add(ZV_PRELOAD_MUSIC, 3, "never.mod", 50);
    // A button sets no name, so a known value here shows what a button's report would see.
    std::strcpy(vmEngine.CurrentCommandName, "Before");
    // The loaded main chunk waits on the stack while the preloads run.
    VmPushString(L, "main chunk");
    int top = VmGetTop(L);

    // The code comes from FailWith (1044), from the raised argument check (1192), or from the
    // missing command (1132).
    EXPECT_EQ(RunPreloads(L, state), c.code);
    // On failure the line is left at the failing entry's line, not restored.
    EXPECT_EQ(vmEngine.CurrentLine, 42);
    const char* command = c.type == ZV_PRELOAD_BUTTON ? "----" : c.command;  // the file entry reset it
    EXPECT_STREQ(vmEngine.CurrentCommandName, command);
    // Later entries are not called; the list and the attributes stay for the shutdown.
    for (const Recorded& r : Calls) EXPECT_EQ(r.call.find("never.mod"), std::string::npos);
    EXPECT_EQ(PreloadList, file);
    // The file entry's transparency was -1 when added; the runner stored the open mode 1005 there.
    EXPECT_EQ(file->transparency, 1005);  // a file entry's open mode
    EXPECT_EQ(zvBroker.PreloadingFlag, 1);
    // The stack is as it was, and the machine goes on working.
    EXPECT_EQ(VmGetTop(L), top);
    EXPECT_STREQ(VmToString(L, -1), "main chunk");
    // Clearing the stack keeps the pushed chunks from piling up across cases.
    VmSetTop(L, 0);
  }
  // After all that failing, a run still works.
  FreePreloadList();
  tail = &PreloadList;
  // The same VM, after raised errors and nil globals, must still run a list to the end.
  RegisterAllFakes();
  RaiseIn.clear();
  FailWith.clear();
  Calls.clear();
  Add(ZV_PRELOAD_KEYDOWN, 1, "a", 1);
  EXPECT_EQ(RunPreloads(L, state), 0);
  EXPECT_EQ(Calls.size(), 1u);
}

TEST_F(PreloadRunner, ASuccessfulRunLeavesTheStackAsItFoundIt) {
  RegisterAllFakes();
  VmPushString(L, "main chunk");
  Add(ZV_PRELOAD_BRUSH, 1, "a.iff", 1);
  Add(ZV_PRELOAD_SAMPLE, 2, "b.wav", 2);
  ASSERT_EQ(RunPreloads(L, state), 0);
  // Only the chunk pushed before the run remains.
  ASSERT_EQ(VmGetTop(L), 1);
  EXPECT_STREQ(VmToString(L, 1), "main chunk");
}

// ---- Through the player program ---------------------------------------------------

std::string NumberedLines(int n) {
  // Line i of the source reads "local vi = i", so every line number has code on it.
  std::string source;
  for (int i = 1; i <= n; i++) source += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return source;
}

TEST(PreloadRunnerProgram, AFailingEntryIsReportedAtItsLineOfItsSourceFile) {
  // The loader commands do not exist yet or find no file, so every preload fails; the
  // report must still name the entry's line in the right source file.
  const std::string main = NumberedLines(30), include = NumberedLines(30);
  const std::string source = main + include;
  AppletLineRange mainRange{1, 30, 0, "main.zvs"};
  AppletLineRange includeRange{31, 60, 0, "include.zvs"};
  const struct {
    PreloadType type;
    uint32_t line;
    const char* report;
  } cases[] = {
      {PreloadType::Sample, 42, "@_zverror12:include.zvs*"},
      {PreloadType::Brush, 42, "@_zverror12:include.zvs*"},
      {PreloadType::Sample, 7, "@_zverror7:main.zvs*"},
      {PreloadType::File, 60, "@_zverror30:include.zvs*"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    AppletPreload ok;
    ok.type = uint8_t(PreloadType::KeyDown);
    ok.name = "ESC";
    ok.line = 3;
    AppletPreload failing;
    failing.type = uint8_t(c.type);
    failing.id = 4;
    failing.name = "thing.dat";
    failing.line = c.line;
    AppletWriter w;
    w.LineRanges({mainRange, includeRange});
    w.Preloads({failing, ok});
    w.Script(CompileForTest(source, "main.zvs"));
    WriteFileBytes(dir.File("pre.zva"), w.Build());
    PlayerRun run = RunPlayerProgram({dir.File("pre.zva"), "-DEBUGDEVICE", "1"});
    // Status 10 is expected for a failed preload.
    EXPECT_EQ(run.status, 10);
    // rfind with position 0 checks that the output starts with the report.
    EXPECT_EQ(run.output.rfind(c.report, 0), 0u) << run.output;
    // The report goes to the output only; the error stream stays empty.
    EXPECT_EQ(run.errors, "");
  }
}

}  // namespace
