// CopyFile and DeleteFile on scratch trees: every tree is compared whole
// (paths, bytes, modes, comments and protection) before and after, so that
// each case shows what changed and that nothing else did. The callbacks'
// answers, aborts, errors and depth; wildcards; links never followed; the
// data-safety rules: an old target survives every failed or aborted copy,
// no copy goes onto itself or into its own tree, deletes touch only files,
// links and emptied directories. CI runs as root, so protection is the
// flag logic, never a refusal by the operating system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "player/broker.h"
#include "tests/player/support/player_run.h"
#include "tests/libs/support/dos_machine.h"
#include "vm/state.h"

namespace {

namespace fs = std::filesystem;

// A callback that records each call as "action|file|userdata|depth" in
// calls[0..n-1] and gives the answers of the table answers in turn (0 once
// they run out).
const char* const kDeleteRecorder = R"(
calls = {}
n = 0
answers = {}
function record(m)
  calls[n] = m.action .. '|' .. m.file .. '|' .. rawfield(m, 'userdata') .. '|' .. callbackdepth()
  n = n + 1
  return rawfield(answers, n - 1)
end
)";

// The same for CopyFile: "action|source|destination|copied|filesize".
const char* const kCopyRecorder = R"(
calls = {}
n = 0
answers = {}
function record(m)
  calls[n] = m.action .. '|' .. rawfield(m, 'source') .. '|' .. m.destination .. '|' .. rawfield(m, 'copied') ..
    '|' .. rawfield(m, 'filesize')
  n = n + 1
  return rawfield(answers, n - 1)
end
)";

// Adds to DosMachine what both suites need: the calls a recorder script logged, absolute names to
// compare with the names the callbacks receive, protection bits, a check for leftover replacement
// files, and snapshot subtraction.
class DosWalks : public DosMachine {
 protected:
  // Runs the recorder, then the lines.
  int32_t RunWith(const char* recorder, const std::string& lines) { return RunScript(recorder + lines); }
  // The count comes from the script's own n, so the list holds exactly the calls of the last
  // RunWith; the recorder text runs again at the start of each RunWith and so resets n and calls.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    // Script numbers are doubles, so the count is cast before the loop; the keys are the numeric
    // indices 0..n-1 that record writes.
    for (int i = 0; i < int(Global("n").n); i++) calls.push_back(Field("calls", ZNum(i)).s);
    return calls;
  }
  // fs::canonical resolves links and throws for a missing entry, so names of files a delete will
  // remove must be taken before the delete runs.
  std::string Full(const std::string& name) const { return fs::canonical(dir.File(name)).string(); }
  void Protect(const std::string& name, const char* bits) {
    // The bits are stored as text without a terminating zero byte; the assertion fails the test on
    // a filesystem that refuses user extended attributes.
    ASSERT_EQ(setxattr(dir.File(name).c_str(), "user.zorvane.protection", bits, std::strlen(bits), 0), 0);
  }
  // True when a replacement file was left anywhere in the tree.
  bool AnyTemporaryFile() {
    // rfind with position 0 is a starts-with test on the last path component, so a leftover file
    // is found at any depth of the tree.
    for (const std::string& path : TreePaths(Tree()))
      if (fs::path(path).filename().string().rfind(".zvcopy-", 0) == 0) return true;
    return false;
  }
  // The tree with one entry changed or removed.
  static TreeSnapshot Without(TreeSnapshot tree, const std::vector<std::string>& paths) {
    // The snapshot is taken by value, so the caller's copy stays as it was; every removed path
    // must be listed, a directory's own entry included, and erasing a path that is not there does
    // nothing.
    for (const std::string& p : paths) tree.erase(p);
    return tree;
  }
};

// ---- DeleteFile -------------------------------------------------------------------

class DosDelete : public DosWalks {};

// A missing path, alone or as the directory part of a pattern, is no error; the bad-argument calls
// run only after the tree check.
TEST_F(DosDelete, AMissingPathIsNoErrorAndNothingChanges) {
  File("keep", "k");
  TreeSnapshot before = Tree();
  Ok("DeleteFile(" + Path("missing") + ")");
  Ok("DeleteFile(" + Path("missing/#?") + ")");
  EXPECT_EQ(Tree(), before);
  // An empty name fails, and so does a second argument that is a number or a string where a
  // callback is expected.
  ExpectErrors({{"DeleteFile('')", 1055}, {"DeleteFile('x', 5)", 1184}, {"DeleteFile('x', 'f')", 1184}});
}

TEST_F(DosDelete, DotNamesAndTheRootAreRefused) {
  Files({"d/sub/a", "d/b"});
  TreeSnapshot before = Tree();
  // Standing in d/sub makes '.' and '..' name real directories (d/sub and d), so a refused call
  // that still deleted would show in the tree.
  Ok("ChangeDirectory(" + Path("d/sub") + ")");
  const std::vector<std::string> refused = {
      "DeleteFile('.')",  "DeleteFile('./')", "DeleteFile('..')", "DeleteFile('../')",
      "DeleteFile(" + Path("d/sub/..") + ")", "DeleteFile(" + Path("d/sub/../") + ")", "DeleteFile('/')",
      "DeleteFile('/#?')",
  };
  for (const std::string& call : refused) {
    SCOPED_TRACE(call);
    ExpectError(call, 1055);
    // The tree is compared after each call, so the trace names the exact call that changed
    // something.
    EXPECT_EQ(Tree(), before);
  }
  // Through a dot name, a directory part with a pattern names the directory it reaches.
  Ok("DeleteFile('../#?.x')");
  // '../#?.x' reaches d, where no entry ends in .x, so the call succeeds and nothing is removed.
  EXPECT_EQ(Tree(), before);
}

TEST_F(DosDelete, ASlashAtTheEndEmptiesTheDirectoryAndKeepsIt) {
  Files({"d/a", "d/sub/b", "d/sub/deeper/c", "other"});
  TreeSnapshot before = Tree();
  Ok("DeleteFile(" + Path("d/") + ")");
  // Every descendant of d is gone, the emptied d/sub and d/sub/deeper included, but d itself is
  // not in the list and so remains.
  EXPECT_EQ(Tree(), Without(before, {"d/a", "d/sub", "d/sub/b", "d/sub/deeper", "d/sub/deeper/c"}));
  Ok("DeleteFile(" + Path("d") + ")");
  // Without the slash the same directory goes as a whole, leaving only the entry outside it.
  EXPECT_EQ(TreePaths(Tree()), (std::vector<std::string>{"other"}));
}

TEST_F(DosDelete, AFileGoesAlone) {
  File("d/a", "a");
  File("d/b", "b");
  TreeSnapshot before = Tree();
  Ok("DeleteFile(" + Path("d/a") + ")");
  EXPECT_EQ(Tree(), Without(before, {"d/a"}));
}

// The pattern is matched without regard to case: #?.BAK takes names ending in .bak.
TEST_F(DosDelete, APatternDeletesMatchingEntriesInMatchingDirectories) {
  Files({"d/x.bak", "d/y.txt", "d/s.bak/z.bak", "d/s.bak/w.txt", "d/t/q.bak", "d/e.bak/only.bak"});
  TreeSnapshot before = Tree();
  // t/q.bak also stays although its name matches, so a directory whose own name does not match is
  // never entered.
  Ok("DeleteFile(" + Path("d/#?.BAK") + ")");
  // s.bak keeps w.txt and so stays; e.bak was emptied and went; t does not match.
  EXPECT_EQ(Tree(), Without(before, {"d/x.bak", "d/s.bak/z.bak", "d/e.bak", "d/e.bak/only.bak"}));
}

// No callback is given, so nothing can answer for protected entries: p and d/p stay, no error is
// raised, and d is not empty and so stays.
TEST_F(DosDelete, AProtectedEntryStaysWithoutACallbackAndSoDoesItsDirectory) {
  File("p", "protected");
  Protect("p", "1");
  File("d/p", "protected");
  Protect("d/p", "1");
  File("d/q", "q");
  TreeSnapshot before = Tree();
  Ok("DeleteFile(" + Path("p") + ")");
  Ok("DeleteFile(" + Path("d") + ")");
  // Of both calls only the unprotected d/q went.
  EXPECT_EQ(Tree(), Without(before, {"d/q"}));
}

// Action 1 is the unprotect query for a protected entry: answer 0 keeps it, answer 1 is followed
// by a status call and the removal.
TEST_F(DosDelete, TheUnprotectQueryDecidesAndTheStatusCallFollows) {
  File("a", "a");
  Protect("a", "1");
  File("b", "b");
  Protect("b", "1");
  TreeSnapshot before = Tree();
  // Both names are resolved while the files still exist, since canonical fails once b is deleted.
  std::string a = Full("a"), b = Full("b");
  ASSERT_EQ(RunWith(kDeleteRecorder, "answers[0] = 0 DeleteFile(" + Path("a") + ", record)"), 0);
  // The log line holds the action, the file's absolute name, the userdata (empty here, none was
  // passed) and a callback depth of 1.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"1|" + a + "||1"}));
  EXPECT_EQ(Tree(), before);
  ASSERT_EQ(RunWith(kDeleteRecorder, "answers[0] = 1 DeleteFile(" + Path("b") + ", record, 'ud')"), 0);
  // The status call (action 0) follows the query for the same file and carries the same userdata.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"1|" + b + "|ud|1", "0|" + b + "|ud|1"}));
  EXPECT_EQ(Tree(), Without(before, {"b"}));
  // After the walk the broker's depth is back at 0.
  EXPECT_EQ(zvBroker.CallbackDepth, 0);
}

TEST_F(DosDelete, MinusOneToTheUnprotectQueryEndsTheDeleteWithSuccess) {
  File("d/a", "a");
  Protect("d/a", "1");
  TreeSnapshot before = Tree();
  // The line after DeleteFile still runs, so answering -1 stopped the walk without raising an
  // error, and the protected d/a and d both stay.
  ASSERT_EQ(RunWith(kDeleteRecorder, "answers[0] = -1 DeleteFile(" + Path("d") + ", record) after = 1"), 0);
  EXPECT_EQ(Global("after").n, 1);
  EXPECT_EQ(Tree(), before);
}

TEST_F(DosDelete, TrueFromAStatusCallEndsTheDeleteAtOnce) {
  Files({"d/a", "d/b", "d/c"});
  TreeSnapshot before = Tree();
  // No entry is protected, so each entry gets one status call; the first gets nil (answers[0] is
  // unset) and the second gets true.
  ASSERT_EQ(RunWith(kDeleteRecorder, "answers[1] = true DeleteFile(" + Path("d") + ", record) after = 1"), 0);
  EXPECT_EQ(Global("after").n, 1);
  // Two calls and no more: the walk stopped at the answer true.
  ASSERT_EQ(Calls().size(), 2u);
  // Exactly the entry of the first status call is gone.
  std::string first = fs::path(Calls()[0].substr(2, Calls()[0].find('|', 2) - 2)).filename().string();
  EXPECT_EQ(Tree(), Without(before, {"d/" + first}));
}

TEST_F(DosDelete, AnErrorInTheCallbackEndsTheDeleteWithItsCode) {
  File("d/a", "a");
  TreeSnapshot before = Tree();
  // OpenFile on a missing path raises inside the callback; its code, 1045, is the code of the
  // whole script, which stops before after is set.
  EXPECT_EQ(RunScript("function bad(m) OpenFile(1, " + Path("missing/x") + ") end DeleteFile(" + Path("d") +
                      ", bad) after = 1"),
            1045);
  EXPECT_EQ(Global("after").tag, VM_TNIL);
  // The error came from the first status call and nothing was removed, so the status call precedes
  // the removal of its entry.
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(zvBroker.CallbackDepth, 0);
}

TEST_F(DosDelete, AnEndingPlayerEndsTheDeleteAndTheScript) {
  File("d/a", "a");
  File("d/b", "b");
  TreeSnapshot before = Tree();
  // Ending the player inside the callback gives status 0, and the rest of the script never runs,
  // although the callback returned 0.
  EXPECT_EQ(RunScript("function stop(m) quitplayer() return 0 end DeleteFile(" + Path("d") + ", stop) after = 1"), 0);
  EXPECT_EQ(Global("after").tag, VM_TNIL);
  EXPECT_EQ(Tree(), before);
}

// A link to a directory, a link to a file and a dangling link inside d, and a link named directly
// at the top.
TEST_F(DosDelete, LinksGoThemselvesAndWhatTheyPointAtStays) {
  File("outside/keep.txt", "keep");
  File("d/file", "f");
  Link("d/dirlink", dir.File("outside"));
  Link("d/filelink", dir.File("outside/keep.txt"));
  Link("d/dangling", dir.File("nowhere"));
  Link("toplink", dir.File("outside"));
  TreeSnapshot before = Tree();
  Ok("DeleteFile(" + Path("d") + ")");
  Ok("DeleteFile(" + Path("toplink") + ")");
  // Only the links and d's own entries are gone; outside and keep.txt remain, so no link was
  // followed.
  EXPECT_EQ(Tree(), Without(before, {"d", "d/file", "d/dirlink", "d/filelink", "d/dangling", "toplink"}));
}

// The callback moves the current directory to decoy, which holds a tree of the same shape.
TEST_F(DosDelete, ACallbackThatChangesTheCurrentDirectoryCannotRedirectTheWalk) {
  Files({"work/t/a", "work/t/b", "work/t/sub/c", "decoy/t/a", "decoy/t/b", "decoy/t/sub/c"});
  TreeSnapshot before = Tree();
  Ok("ChangeDirectory(" + Path("work") + ") function move(m) ChangeDirectory(" + Path("decoy") +
     ") return 0 end DeleteFile('t', move)");
  // work/t went whole and decoy/t is untouched, so the relative name 't' was resolved once, before
  // the first callback.
  EXPECT_EQ(Tree(), Without(before, {"work/t", "work/t/a", "work/t/b", "work/t/sub", "work/t/sub/c"}));
}

// ---- CopyFile ---------------------------------------------------------------------

class DosCopy : public DosWalks {
 protected:
  void SetTime(const std::string& name, time_t seconds) {
    // The access time is left as it is (UTIME_OMIT) and the modification time set to the given
    // seconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    // AT_SYMLINK_NOFOLLOW sets the time on a link itself rather than on what it points at.
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  time_t Time(const std::string& name) {
    struct stat st;
    EXPECT_EQ(stat(dir.File(name).c_str(), &st), 0);
    // stat follows links, so this is the time of the file a link names, in whole seconds.
    return st.st_mtime;
  }
  // The entries below a folder of the tree, by their paths inside it.
  TreeSnapshot Below(const std::string& folder) { return SnapshotTree(dir.File(folder)); }
};

TEST_F(DosCopy, AFileKeepsItsBytesDateFlagsAndComment) {
  File("src.txt", "the data");
  chmod(dir.File("src.txt").c_str(), 0640);
  Protect("src.txt", "48");  // archive and pure
  ASSERT_EQ(setxattr(dir.File("src.txt").c_str(), "user.zorvane.comment", "note", 4, 0), 0);
  SetTime("src.txt", 1000000000);
  // The destination dest does not exist yet: it is made as a directory, and the copy keeps the
  // source's name.
  Ok("CopyFile(" + Path("src.txt") + ", " + Path("dest") + ")");
  // A third argument gives the copy a name of its own.
  Ok("CopyFile(" + Path("src.txt") + ", " + Path("dest") + ", 'renamed.txt')");
  TreeSnapshot tree = Tree();
  EXPECT_EQ(tree.at("dest").kind, 'd');
  for (const char* copy : {"dest/src.txt", "dest/renamed.txt"}) {
    SCOPED_TRACE(copy);
    EXPECT_EQ(tree.at(copy).data, "the data");
    EXPECT_EQ(tree.at(copy).comment, "note");
    EXPECT_EQ(tree.at(copy).protection, "48");
    // Only the owner bits are compared: 0640 & 0700 is 0600.
    EXPECT_EQ(tree.at(copy).mode & 0700, 0600u);
    // The modification time set above is carried over to each copy.
    EXPECT_EQ(Time(copy), 1000000000);
  }
  // Four entries: src.txt, dest and the two copies, so no other file, such as a replacement file,
  // was left.
  EXPECT_EQ(tree.size(), 4u);
}

TEST_F(DosCopy, AnUnprotectedTargetIsReplacedAndAProtectedOneStaysWithoutACallback) {
  File("src/a", "new a");
  File("src/b", "new b");
  File("dest/a", "old a");
  File("dest/b", "old b");
  Protect("dest/b", "1");
  TreeSnapshot before = Tree();
  Ok("CopyFile(" + Path("src") + ", " + Path("dest") + ")");
  // Only dest/a's bytes change; dest/b keeps its bytes and protection, and src is untouched.
  TreeSnapshot expected = before;
  expected["dest/a"].data = "new a";
  EXPECT_EQ(Tree(), expected);
}

// Each row gives the script's answers, whether the target is protected, whether it ends up
// replaced and how many callback calls were made. Action 1 is the overwrite query, 2 the unprotect
// query, 0 a status call.
TEST_F(DosCopy, TheOverwriteAndUnprotectQueriesDecide) {
  struct Case {
    const char* answers;
    bool isProtected;
    bool replaced;
    size_t calls;
  };
  const Case cases[] = {
      {"answers[0] = 0", false, false, 1},
      {"answers[0] = 1", false, true, 2},            // overwrite, then one status call
      {"answers[0] = -1", false, false, 1},          // abort: success, nothing copied
      {"answers[0] = 'yes'", false, false, 1},       // no number counts as 0
      {"answers[0] = 1 answers[1] = 0", true, false, 2},
      {"answers[0] = 1 answers[1] = -1", true, false, 2},
      {"answers[0] = 1 answers[1] = 1", true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // dest is rebuilt for each row, so protection set in one row never reaches the next.
    fs::remove_all(dir.File("dest"));
    File("src.txt", "new");
    File("dest/src.txt", "old");
    if (c.isProtected) Protect("dest/src.txt", "1");
    // The empty third argument keeps the source name, so the target is dest/src.txt.
    ASSERT_EQ(RunWith(kCopyRecorder, std::string(c.answers) + " CopyFile(" + Path("src.txt") + ", " + Path("dest") +
                                         ", '', record) after = 1"),
              0);
    EXPECT_EQ(Global("after").n, 1);
    EXPECT_EQ(Tree().at("dest/src.txt").data, c.replaced ? "new" : "old");
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), c.calls);
    // The first call is always the overwrite query, with both absolute names and empty copied and
    // filesize fields.
    EXPECT_EQ(calls[0], "1|" + Full("src.txt") + "|" + Full("dest") + "/src.txt||");
    if (c.isProtected) {
      // The unprotect query carries only the destination; its source field is empty.
      EXPECT_EQ(calls[1], "2||" + Full("dest") + "/src.txt||");
    }
    // Whatever the answers, no replacement file stays behind.
    EXPECT_FALSE(AnyTemporaryFile());
  }
}

TEST_F(DosCopy, StatusCallsTellTheProgressOfEveryBlock) {
  File("big", std::string(40000, 'b'));
  // The fifth argument is userdata, which this recorder does not log; the run checks only the
  // progress fields.
  ASSERT_EQ(RunWith(kCopyRecorder, "CopyFile(" + Path("big") + ", " + Path("dest") + ", 'copy', record, 7)"), 0);
  std::string prefix = "0|" + Full("big") + "|" + Full("dest") + "/copy|";
  // 40000 bytes go in blocks of 16384: after 16384, after 32768, and after the last 7232 bytes
  // (40000 - 32768), each with the whole size.
  EXPECT_EQ(Calls(), (std::vector<std::string>{prefix + "16384|40000", prefix + "32768|40000",
                                               prefix + "40000|40000"}));
  EXPECT_EQ(Tree().at("dest/copy").data, std::string(40000, 'b'));
  // The userdata passed to CopyFile reaches the callback unchanged, the depth is 1 inside it and 0
  // again after CopyFile returns.
  ASSERT_EQ(RunScript("function ud(m) seen = m.userdata depth = callbackdepth() return 0 end CopyFile(" +
                      Path("big") + ", " + Path("dest") + ", 'copy2', ud, 'mine') after = callbackdepth()"),
            0);
  EXPECT_EQ(Global("seen"), ZStr("mine"));
  EXPECT_EQ(Global("depth"), ZNum(1));
  EXPECT_EQ(Global("after"), ZNum(0));
}

TEST_F(DosCopy, AnAbortOrFailureMidCopyLeavesTheOldTargetWhole) {
  File("big", std::string(40000, 'n'));
  File("dest/big", "the old contents");
  ASSERT_EQ(setxattr(dir.File("dest/big").c_str(), "user.zorvane.comment", "old", 3, 0), 0);
  // before includes the old target's bytes and comment, so every check against it shows the old
  // target whole.
  TreeSnapshot before = Tree();
  // True from the second status call: success, and nothing of the copy stays.
  ASSERT_EQ(RunWith(kCopyRecorder, "answers[0] = 1 answers[2] = true CopyFile(" + Path("big") + ", " +
                                       Path("dest") + ", '', record) after = 1"),
            0);
  // Three calls: the overwrite query (answered 1), a first status call (nil, go on) and a second
  // answered true, after which nothing more is called.
  EXPECT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Global("after").n, 1);
  // The copy stopped partway with success, yet the target holds its old bytes and comment and no
  // replacement file is left.
  EXPECT_EQ(Tree(), before);
  // A string from a status call.
  EXPECT_EQ(RunWith(kCopyRecorder, "answers[0] = 1 answers[1] = 'go' CopyFile(" + Path("big") + ", " +
                                       Path("dest") + ", '', record)"),
            1189);
  EXPECT_EQ(Tree(), before);
  // An error raised inside the callback.
  EXPECT_EQ(RunScript("function bad(m) if m.action == 0 then OpenFile(1, " + Path("missing/x") +
                      ") end return 1 end CopyFile(" + Path("big") + ", " + Path("dest") + ", '', bad)"),
            1045);
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(zvBroker.CallbackDepth, 0);
  // The player ending during a status call.
  EXPECT_EQ(RunScript("function stop(m) if m.action == 0 then quitplayer() end return 1 end CopyFile(" +
                      Path("big") + ", " + Path("dest") + ", '', stop) notreached = 1"),
            0);
  EXPECT_EQ(Global("notreached").tag, VM_TNIL);
  EXPECT_EQ(Tree(), before);
}

TEST_F(DosCopy, AFailedReadEndsTheCopyWith1009) {
  // Reading a process's memory at address 0 fails.
  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  File("dest/mem", "old");
  TreeSnapshot before = Tree();
  // The destination is a directory, so the copy would land on dest/mem, the old target that must
  // survive.
  ExpectError("CopyFile('/proc/self/mem', " + Path("dest") + ")", 1009);
  EXPECT_EQ(Tree(), before);
}

TEST_F(DosCopy, AFailedWriteEndsTheCopyWith1005) {
  File("big", std::string(40000, 'w'));
  File("dest/big", "old");
  TreeSnapshot before = Tree();
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
  // process.
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  // A soft limit of 20000 bytes lets the 40000-byte copy fail halfway.
  small.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t status = RunScript("CopyFile(" + Path("big") + ", " + Path("dest") + ")");
  // The limit and the signal are restored before any expectation, so a failed check cannot leave
  // them in place for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(status, 1005);
  // The failed write left the old three-byte target and no replacement file.
  EXPECT_EQ(Tree(), before);
}

TEST_F(DosCopy, ADirectoryCopiesItsContentsIntoANewDestination) {
  Files({"src/a.txt", "src/sub/b.txt", "src/sub/deeper/c.txt"});
  Folder("src/empty");
  ASSERT_EQ(setxattr(dir.File("src/sub").c_str(), "user.zorvane.comment", "dir note", 8, 0), 0);
  // Both levels of new/dest are made; the copy holds every file, the empty folder and the folder's
  // comment.
  Ok("CopyFile(" + Path("src") + ", " + Path("new/dest") + ")");
  EXPECT_EQ(Below("new/dest"), Below("src"));
  // A directory source with a new name is refused, and the destination is not made.
  ExpectError("CopyFile(" + Path("src") + ", " + Path("other") + ", 'name')", 1055);
  EXPECT_EQ(Tree().count("other"), 0u);
}

// Each call aims the copy at its source or somewhere in its tree; all are refused with 1055 and
// leave the tree unchanged.
TEST_F(DosCopy, NothingIsCopiedOntoItselfOrIntoItsOwnTree) {
  File("src/a.txt", "a");
  File("src/sub/b.txt", "b");
  TreeSnapshot before = Tree();
  // Cases: a file onto itself; back onto itself through '../a.txt'; a directory onto itself, into
  // a subdirectory, into new folders below itself, and into itself through x/.. although x does
  // not exist; a pattern whose matches include the destination.
  const std::vector<std::string> refused = {
      "CopyFile(" + Path("src/a.txt") + ", " + Path("src") + ")",
      "CopyFile(" + Path("src/a.txt") + ", " + Path("src/sub") + ", '../a.txt')",
      "CopyFile(" + Path("src") + ", " + Path("src") + ")",
      "CopyFile(" + Path("src") + ", " + Path("src/sub") + ")",
      "CopyFile(" + Path("src") + ", " + Path("src/new/deeper") + ")",
      "CopyFile(" + Path("src") + ", " + Path("src/x/../sub") + ")",
      "CopyFile(" + Path("src/#?") + ", " + Path("src/sub") + ")",
  };
  for (const std::string& copy : refused) {
    SCOPED_TRACE(copy);
    ExpectError(copy, 1055);
    EXPECT_EQ(Tree(), before);
  }
}

TEST_F(DosCopy, APatternCopiesMatchingEntriesOfMatchingDirectories) {
  Files({"src/a.txt", "src/b.bin", "src/s.txt/c.txt", "src/s.txt/d.bin", "src/t/e.txt"});
  // #?.TXT matches a.txt and the directory s.txt, inside which only c.txt matches; t and b.bin do
  // not match.
  Ok("CopyFile(" + Path("src/#?.TXT") + ", " + Path("dest") + ")");
  EXPECT_EQ(TreePaths(Below("dest")), (std::vector<std::string>{"a.txt", "s.txt", "s.txt/c.txt"}));
  // A destination inside the source is fine when the pattern keeps the walk out of it.
  Ok("CopyFile(" + Path("src/#?.bin") + ", " + Path("src/out") + ")");
  // out itself does not match #?.bin, so the walk never reaches the copy it makes there.
  EXPECT_EQ(TreePaths(Below("src/out")), (std::vector<std::string>{"b.bin"}));
}

TEST_F(DosCopy, ALinkIsCopiedAsItsFileAndNeverFollowedIntoADirectory) {
  File("outside/o.txt", "outside");
  File("src/a.txt", "a");
  Link("src/filelink", dir.File("outside/o.txt"));
  Link("src/dirlink", dir.File("outside"));
  Link("src/dangling", dir.File("nowhere"));
  TreeSnapshot outside = Below("outside");
  Ok("CopyFile(" + Path("src") + ", " + Path("dest") + ")");
  TreeSnapshot dest = Below("dest");
  // The file link arrives as a plain file; the directory link and the dangling link are not copied
  // at all.
  EXPECT_EQ(TreePaths(dest), (std::vector<std::string>{"a.txt", "filelink"}));
  // kind 'f' with the target's bytes: the link's file was copied, not the link.
  EXPECT_EQ(dest.at("filelink").kind, 'f');
  EXPECT_EQ(dest.at("filelink").data, "outside");
  // Nothing below outside changed.
  EXPECT_EQ(Below("outside"), outside);
}

TEST_F(DosCopy, WrongArgumentsAndMissingSources) {
  // Empty names are refused, and so is a number where the callback goes.
  ExpectErrors({{"CopyFile('', '')", 1055}, {"CopyFile('a', 'b', '', 5)", 1184}});
  ExpectError("CopyFile(" + Path("missing") + ", " + Path("dest") + ")", 1285);
  // The failure names the missing source by its full path, and dest is not made.
  EXPECT_EQ(std::string(vmEngine.ErrorArgText), dir.File("missing"));
  EXPECT_EQ(Tree().count("dest"), 0u);
}

// The player program itself: relative paths start in the applet's
// directory, and a failing copy is reported with its command and line.
TEST(DosCopyInThePlayer, TreesAreCopiedAndDeletedFromTheAppletsDirectory) {
  TempDir dir;
  dir.Write("src/a.txt", {'a'});
  dir.Write("src/sub/b.txt", {'b'});
  dir.Write("old/x", {'x'});
  // Paths are relative, so they resolve in the applet's directory; the third line fails.
  std::string source =
      "CopyFile('src', 'dest')\n"
      "DeleteFile('old/')\n"
      "CopyFile('missing', 'dest')\n";
  // The script is built into the applet under the name d.zvs, which the error message names.
  WriteFileBytes(dir.File("d.zva"), SimpleApplet(source, "d.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("d.zva"), "-DEBUGDEVICE", "1"});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.output, "@_zverror3:d.zvs*Error locking missing!\n");
  // src was copied to dest, old/ was emptied but kept, and nothing else appeared.
  EXPECT_EQ(TreePaths(SnapshotTree(dir.path())),
            (std::vector<std::string>{"d.zva", "dest", "dest/a.txt", "dest/sub", "dest/sub/b.txt", "old", "src",
                                      "src/a.txt", "src/sub", "src/sub/b.txt"}));
}

}  // namespace
