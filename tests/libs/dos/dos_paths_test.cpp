// The dos library's commands on names, run from scripts on scratch trees:
// tests and sizes, path texts, volumes, the current directory, making
// directories, listings and their order, renaming that never replaces,
// patterns, attributes and their date texts, and starting programs. CI runs
// as root, so protection is checked as flags and bits, never as a refusal by
// the operating system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_paths.h"
#include "platform/files/date_stamps.h"
#include "player/player_state.h"
#include "player/runtime.h"
#include "tests/libs/support/dos_machine.h"
#include "vm/state.h"

namespace {

namespace fs = std::filesystem;

class DosPaths : public DosMachine {
 protected:
  // The canonical absolute name of a scratch entry.
  std::string Full(const std::string& name) const { return fs::canonical(dir.File(name)).string(); }
  // ErrorText reads the argument text the engine stored with the last error. For an existing entry
  // the tests compare it with Full, the canonical name; for a missing one they compare it with the
  // raw dir.File name. fs::canonical throws on a missing entry, so Full is only called on entries
  // that exist.
  std::string ErrorText() const { return vmEngine.ErrorArgText; }
};

// lstat does not follow links, so a symbolic link to a directory counts as not a directory here;
// only a real directory at the path gives true.
bool IsDirectoryOnHost(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each of the 19 names must be bound to a function value once the machine is set up; the streamed
// name shows which one failed.
TEST_F(DosPaths, EveryCommandIsAGlobalFunction) {
  for (const char* name : {"exists", "filesize", "isdirectory", "pathpart", "filepart", "fullpath", "getvolumename",
                           "getvolumeinfo", "changedirectory", "makedirectory", "readdirectory", "rename",
                           "matchpattern", "getfileattributes", "setfileattributes", "run", "execute", "copyfile",
                           "deletefile"})
    EXPECT_EQ(Global(name).tag, VM_TFUNCTION) << name;
}

TEST_F(DosPaths, ExistsFileSizeAndIsDirectory) {
  File("five.txt", "12345");
  File("empty.txt", "");
  Folder("sub");
  struct Case {
    std::string expression;
    double value;
  };
  // A missing file's size is expected to be 4294967295 (2^32 − 1) rather than an error, which
  // keeps it apart from an empty file's 0.
  const Case cases[] = {
      {"Exists(" + Path("five.txt") + ")", 1},
      {"Exists(" + Path("sub") + ")", 1},
      {"Exists(" + Path("missing") + ")", 0},
      {"FileSize(" + Path("five.txt") + ")", 5},
      {"FileSize(" + Path("empty.txt") + ")", 0},
      {"FileSize(" + Path("missing") + ")", 4294967295.0},
      {"IsDirectory(" + Path("sub") + ")", 1},
      {"IsDirectory(" + Path("five.txt") + ")", 0},
  };
  for (const Case& c : cases) ExpectValue(c.expression, ZNum(c.value));
  // The empty name and the text carrying a \0 escape are both refused, with the same code.
  ExpectErrors({{"Exists('')", 1055}, {"FileSize('')", 1055}, {"Exists('a\\0b')", 1055}});
  // Unlike Exists, IsDirectory treats a missing path as an error, and the error text is the name
  // as given, since a missing entry has no canonical form.
  ExpectError("IsDirectory(" + Path("missing") + ")", 1285);
  EXPECT_EQ(ErrorText(), dir.File("missing"));
}

TEST_F(DosPaths, PathPartKeepsItsSeparatorAndFilePartTakesTheLastComponent) {
  struct Case {
    const char* path;
    const char* pathPart;
    const char* filePart;
  };
  // The path part runs up to and includes the last '/' or ':', so "volume:a/b/c" gives
  // "volume:a/b/" and "c". A trailing separator leaves an empty file part, and a name with neither
  // separator is all file part.
  const Case cases[] = {
      {"volume:a/b/c", "volume:a/b/", "c"}, {"volume:file", "volume:", "file"}, {"bare", "", "bare"},
      {"dir/", "dir/", ""},                 {"/file", "/", "file"},             {"/a/b", "/a/", "b"},
      {"", "", ""},                         {"T:", "T:", ""},
  };
  for (const Case& c : cases) {
    std::string path = QuoteScriptText(c.path);
    ExpectValue("PathPart(" + path + ")", ZStr(c.pathPart));
    ExpectValue("FilePart(" + path + ")", ZStr(c.filePart));
  }
}

TEST_F(DosPaths, FullPathJoinsWithASeparatorWhereNeeded) {
  // A '/' is put between the parts only when the first is non-empty and ends in neither '/' nor
  // ':'. An empty side yields the other side, and an absolute second part replaces the first.
  ExpectCases({
      {"FullPath('dir', 'file')", ZStr("dir/file")},
      {"FullPath('dir/', 'file')", ZStr("dir/file")},
      {"FullPath('vol:', 'file')", ZStr("vol:file")},
      {"FullPath('', 'file')", ZStr("file")},
      {"FullPath('dir', '')", ZStr("dir")},
      {"FullPath('dir', '/abs/file')", ZStr("/abs/file")},
  });
  // A 1100-character part is refused with the same code whether it comes first or second.
  std::string longName(1100, 'x');
  ExpectError("FullPath('" + longName + "', 'f')", 1000);
  ExpectError("FullPath('dir', '" + longName + "')", 1000);
}

TEST_F(DosPaths, VolumeNameIsTheFullNameAndVolumeInfoTheSpace) {
  Folder("sub");
  // "sub/.." is resolved to the scratch folder itself, so the volume name is a canonical path, not
  // the text as given.
  ExpectValue("GetVolumeName(" + Path("sub/..") + ")", ZStr(fs::canonical(dir.path()).string()));
  ExpectError("GetVolumeName(" + Path("missing") + ")", 1043);
  ExpectError("GetVolumeName('')", 1055);
  // One script sets three globals; a return of 0 means it ran without error.
  ASSERT_EQ(RunScript("f = GetVolumeInfo(" + Path("sub") + ", #FREESPACE) u = GetVolumeInfo(" + Path("sub") +
                      ", #USEDSPACE) k = GetVolumeInfo(" + Path("sub") + ", 7)"),
            0);
  // The used space must be positive, while the free space may be zero on a full disk.
  EXPECT_GT(Global("u").n, 0);
  EXPECT_GE(Global("f").n, 0);
  // Any kind but 0 asks for the free space; the two readings may differ by what
  // tests running beside this one write meanwhile.
  EXPECT_NEAR(Global("k").n, Global("f").n, Global("f").n / 100 + 1024);
  ExpectError("GetVolumeInfo(" + Path("missing") + ", #FREESPACE)", 1043);
  ExpectError("GetVolumeInfo('', #FREESPACE)", 1055);
}

TEST_F(DosPaths, ChangeDirectoryMovesRelativePathsAndKeepsTheFirstDirectory) {
  File("a/inner.txt", "x");
  File("b/other.txt", "y");
  File("plain.txt", "z");
  // calloc zeroes the state, and startDirFd = -1 marks that no directory has been kept yet. It is
  // registered under "clargs", where the first ChangeDirectory is expected to store a descriptor.
  zvPlayerState* state = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
  state->startDirFd = -1;
  SetRegistryPointer(L, "clargs", state);
  struct stat before;
  // The starting directory's device and inode are recorded before any change, to compare with the
  // kept descriptor later.
  ASSERT_EQ(stat(".", &before), 0);

  // After the first change, relative names resolve against the new directory: '../b' is taken from
  // inside a.
  Ok("ChangeDirectory(" + Path("a") + ") r1 = Exists('inner.txt') ChangeDirectory('../b') r2 = Exists('other.txt')");
  EXPECT_EQ(Global("r1").n, 1);
  EXPECT_EQ(Global("r2").n, 1);
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.File("b")));
  // The shutdown makes the directory current before the first change current again.
  ASSERT_GE(state->startDirFd, 0);
  // The directories are compared by inode and device rather than by name, so a different spelling
  // of the same directory still matches.
  struct stat kept;
  ASSERT_EQ(fstat(state->startDirFd, &kept), 0);
  EXPECT_EQ(kept.st_ino, before.st_ino);
  EXPECT_EQ(kept.st_dev, before.st_dev);

  // A file given as a directory and a missing path get different codes. The file's error text is
  // canonical; the missing one keeps the raw name.
  ExpectError("ChangeDirectory(" + Path("plain.txt") + ")", 1249);
  EXPECT_EQ(ErrorText(), Full("plain.txt"));
  ExpectError("ChangeDirectory(" + Path("missing") + ")", 1285);
  EXPECT_EQ(ErrorText(), dir.File("missing"));
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.File("b")));  // failures change nothing
  // The descriptor is closed and the registry entry cleared before the free, so the registry never
  // holds a pointer to freed memory.
  close(state->startDirFd);
  SetRegistryPointer(L, "clargs", nullptr);
  std::free(state);
}

// A path the host cannot hold is refused before any directory on its way
// is made: one longer than a host path, and one with a part longer than a
// host name.
TEST_F(DosPaths, MakeDirectoryRefusesAPathTheHostCannotHoldWithNothingMade) {
  std::string deep;
  // 2500 levels of "d/" make over 5000 characters, longer than a Linux host path. The second case
  // has a 300-character part, longer than the 255-byte name limit of common Linux file systems.
  for (int i = 0; i < 2500; i++) deep += "d/";
  const std::string cases[] = {deep + "end", "a/" + std::string(300, 'n') + "/b"};
  for (const std::string& path : cases) {
    ExpectError("MakeDirectory(" + Path(path) + ")", 1084);
    // An empty tree after each refusal shows that the check runs before any leading level is made.
    EXPECT_TRUE(Tree().empty()) << TreePaths(Tree()).size() << " entries made";
  }
}

TEST_F(DosPaths, MakeDirectoryMakesEveryMissingLevel) {
  Ok("MakeDirectory(" + Path("a/b/c") + ")");
  EXPECT_TRUE(IsDirectoryOnHost(dir.File("a/b/c")));
  // Making a path that already exists is not an error.
  Ok("MakeDirectory(" + Path("a/b/c") + ")");  // existing directories stay
  // A trailing '/' is accepted and makes the last level.
  Ok("MakeDirectory(" + Path("a/d/") + ")");
  EXPECT_TRUE(IsDirectoryOnHost(dir.File("a/d")));
  File("x/file", "data");
  // A file in the middle of the path is refused, and the error text is the whole path as given.
  ExpectError("MakeDirectory(" + Path("x/file/c") + ")", 1084);
  EXPECT_EQ(ErrorText(), dir.File("x/file/c"));
  // A file at the full path is refused too, and its contents stay untouched.
  ExpectError("MakeDirectory(" + Path("x/file") + ")", 1084);
  EXPECT_EQ(Tree().at("x/file").data, "data");
  EXPECT_EQ(Tree().count("x/file/c"), 0u);
  ExpectError("MakeDirectory('')", 1055);
}

// Two programs making the same path at once (two players, or a player and
// mkdir -p): a level the other made between the look and the make is there
// as asked, and neither fails. Each pair of forked makers starts together
// on fresh paths.
TEST_F(DosPaths, MakeDirectoryMakesAPathAnotherProgramMakesAtOnce) {
  const int kPairs = 200;
  int failed = 0;
  for (int pair = 0; pair < kPairs; pair++) {
    const std::string path = dir.File("race" + std::to_string(pair) + "/a/b");
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The start is an absolute monotonic time. The carry below normalises the nanoseconds:
    // 999,000,000 + 2,000,000 becomes the next second plus 1,000,000.
    start.tv_nsec += 2000000;  // 2 ms on: both are forked by then
    if (start.tv_nsec >= 1000000000) {
      start.tv_sec++;
      start.tv_nsec -= 1000000000;
    }
    pid_t makers[2];
    for (pid_t& maker : makers) {
      maker = fork();
      if (maker == 0) {
        // Each child sleeps to the shared start, calls MakePath directly and leaves through _exit,
        // so the forked copy runs no gtest teardown or exit handlers.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &start, nullptr);
        _exit(MakePath(path.c_str()) == 0 ? 0 : 1);
      }
      ASSERT_GT(maker, 0);
    }
    for (pid_t maker : makers) {
      int status = 0;
      ASSERT_EQ(waitpid(maker, &status, 0), maker);
      // A child counts as failed if it was killed by a signal or exited with a nonzero status.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed++;
    }
    EXPECT_TRUE(IsDirectoryOnHost(path)) << path;
  }
  EXPECT_EQ(failed, 0) << "makers failed of " << 2 * kPairs;
}

TEST_F(DosPaths, ReadDirectoryListsFilesAndDirectoriesApartInNameOrder) {
  File("list/b", "");
  File("list/A", "");
  File("list/_x", "");
  Folder("list/Sub");
  // f[7] is preset to show that slots beyond the listing are left alone. The call returns the file
  // count and the directory count.
  Ok("f = {} d = {} f[7] = 'kept' nf, nd = ReadDirectory(" + Path("list") + ", f, d)");
  EXPECT_EQ(Global("nf").n, 3);
  EXPECT_EQ(Global("nd").n, 1);
  // The names are not in byte order: '_' (0x5F) lies between 'A' (0x41) and 'b' (0x62), yet "_x"
  // is expected after "b".
  EXPECT_EQ(Field("f", ZNum(0)), ZStr("A"));
  EXPECT_EQ(Field("f", ZNum(1)), ZStr("b"));
  EXPECT_EQ(Field("f", ZNum(2)), ZStr("_x"));  // the underscore comes after the letters
  // Index 3, just past the three names, is expected to read as an empty string, while the preset
  // index 7 keeps its value.
  EXPECT_EQ(Field("f", ZNum(3)), ZStr(""));
  EXPECT_EQ(Field("f", ZNum(7)), ZStr("kept"));
  EXPECT_EQ(Field("d", ZNum(0)), ZStr("Sub"));
  EXPECT_EQ(Field("d", ZNum(1)), ZStr(""));
}

TEST_F(DosPaths, ReadDirectoryListsALinkAsAFileAndRefusesWhatIsNoDirectory) {
  Folder("outside");
  Folder("list");
  // A link to a directory is expected among the files, so the listing does not follow links.
  Link("list/link", dir.File("outside"));
  Ok("f = {} d = {} nf, nd = ReadDirectory(" + Path("list") + ", f, d)");
  EXPECT_EQ(Global("nf").n, 1);
  EXPECT_EQ(Global("nd").n, 0);
  EXPECT_EQ(Field("f", ZNum(0)), ZStr("link"));
  File("plain", "x");
  ExpectError("ReadDirectory(" + Path("plain") + ", {}, {})", 1249);
  EXPECT_EQ(ErrorText(), Full("plain"));
  ExpectError("ReadDirectory(" + Path("missing") + ", {}, {})", 1285);
  // A second or third argument that is not a table is refused, with the same code in both places.
  ExpectError("ReadDirectory(" + Path("list") + ", 1, {})", 1139);
  ExpectError("ReadDirectory(" + Path("list") + ", {}, 'x')", 1139);
}

TEST_F(DosPaths, RenameStaysInItsDirectoryAndNeverReplaces) {
  File("dir/old", "old");
  Folder("other");
  // Only the file part of the new name is used: 'other/new' ends up as dir/new, in the source's
  // own directory, not in other.
  Ok("Rename(" + Path("dir/old") + ", 'other/new')");
  EXPECT_EQ(TreePaths(Tree()), (std::vector<std::string>{"dir", "dir/new", "other"}));
  File("dir/keep", "keep");
  // Renaming onto an existing name is refused and the snapshot shows nothing moved. A missing
  // source gets the same code.
  TreeSnapshot before = Tree();
  ExpectError("Rename(" + Path("dir/new") + ", 'keep')", 1144);
  EXPECT_EQ(Tree(), before);
  ExpectError("Rename(" + Path("dir/missing") + ", 'x')", 1144);
  ExpectErrors({{"Rename('', 'x')", 1055}, {"Rename('x', '')", 1055}});
  // Directories can be renamed as well as files.
  Ok("Rename(" + Path("other") + ", 'renamed')");
  EXPECT_TRUE(IsDirectoryOnHost(dir.File("renamed")));
}

TEST_F(DosPaths, MatchPatternComparesWithoutRegardToCase) {
  // The cases show '#?' matching any run of characters, '?' matching one, '(a|b)' an alternative,
  // '~' negating and '*' matching anything.
  ExpectCases({
      {"MatchPattern('file.bak', '#?.bak')", ZNum(1)},
      {"MatchPattern('FILE.BAK', '#?.bak')", ZNum(1)},
      {"MatchPattern('file.txt', '#?.bak')", ZNum(0)},
      {"MatchPattern('abc', 'ABC')", ZNum(1)},
      {"MatchPattern('abd', 'abc')", ZNum(0)},
      {"MatchPattern('b1', '(a|b)?')", ZNum(1)},
      {"MatchPattern('c1', '(a|b)?')", ZNum(0)},
      {"MatchPattern('x', '~(x)')", ZNum(0)},
      {"MatchPattern('anything', '*')", ZNum(1)},
  });
}

// ---- Attributes ---------------------------------------------------------------

class DosAttributes : public DosPaths {
 protected:
  // The modification time of a scratch file as local fields.
  std::tm LocalTime(const std::string& name) {
    struct stat st;
    EXPECT_EQ(stat(dir.File(name).c_str(), &st), 0);
    std::tm t = {};
    // localtime_r gives local fields, matching SetTime's mktime on local fields, so the checks
    // hold in any time zone.
    localtime_r(&st.st_mtime, &t);
    return t;
  }
  void SetTime(const std::string& name, int year, int month, int day, int hours, int minutes, int seconds) {
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hours;
    t.tm_min = minutes;
    t.tm_sec = seconds;
    // With tm_isdst = -1, mktime decides whether daylight saving applies, so a summer date is not
    // shifted by an hour.
    t.tm_isdst = -1;
    // UTIME_OMIT leaves the access time alone; only the modification time is set, to whole
    // seconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0), 0);
  }
  std::string Xattr(const std::string& name, const char* key) {
    char value[256];
    ssize_t n = getxattr(dir.File(name).c_str(), key, value, sizeof value);
    // A missing attribute (getxattr returns -1) and an empty one both read as "". A value over 256
    // bytes fails with ERANGE and also reads as "".
    return n > 0 ? std::string(value, size_t(n)) : std::string();
  }
};

TEST_F(DosAttributes, GetFileAttributesReportsEverything) {
  File("f.txt", "12345");
  chmod(dir.File("f.txt").c_str(), 0644);  // execute-protected
  // The lengths 6 and 2 are the byte counts of "a note" and "16", without the terminating NUL.
  ASSERT_EQ(setxattr(dir.File("f.txt").c_str(), "user.zorvane.comment", "a note", 6, 0), 0);
  ASSERT_EQ(setxattr(dir.File("f.txt").c_str(), "user.zorvane.protection", "16", 2, 0), 0);  // archive
  SetTime("f.txt", 2005, 3, 5, 14, 7, 9);
  Ok("a = GetFileAttributes(" + Path("f.txt") + ")");
  EXPECT_EQ(Field("a", ZStr("type")), ZNum(0));
  EXPECT_EQ(Field("a", ZStr("path")), ZStr(Full("f.txt")));
  EXPECT_EQ(Field("a", ZStr("size")), ZNum(5));
  EXPECT_EQ(Field("a", ZStr("flags")), ZNum(1 | 2 | 4 | 32));
  // The time text is DD-Mon-YYYY HH:MM:SS, with the day padded to two digits ("05").
  EXPECT_EQ(Field("a", ZStr("time")), ZStr("05-Mar-2005 14:07:09"));
  EXPECT_EQ(Field("a", ZStr("comment")), ZStr("a note"));

  Folder("d");
  Ok("a = GetFileAttributes(" + Path("d") + ")");
  EXPECT_EQ(Field("a", ZStr("type")), ZNum(1));
  // A directory has type 1 and no size field at all.
  EXPECT_EQ(Field("a", ZStr("size")), ZNil());
  ExpectError("GetFileAttributes(" + Path("missing") + ")", 1285);
}

TEST_F(DosAttributes, SetFileAttributesSetsFlagsCommentAndDate) {
  File("f.txt", "x");
  Ok("SetFileAttributes(" + Path("f.txt") +
     ", {flags = #FILEATTR_READ_USR | #FILEATTR_WRITE_USR | #FILEATTR_SCRIPT, comment = 'hello', "
     "time = '31-dec-1999 23:59:59'})");
  struct stat st;
  ASSERT_EQ(stat(dir.File("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0700, 0600u);                                  // execute-protected
  EXPECT_EQ(Xattr("f.txt", "user.zorvane.protection"), "65");           // delete-protected and script
  EXPECT_EQ(Xattr("f.txt", "user.zorvane.comment"), "hello");
  std::tm t = LocalTime("f.txt");
  EXPECT_EQ(t.tm_year + 1900, 1999);
  EXPECT_EQ(t.tm_mon, 11);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(t.tm_hour, 23);
  EXPECT_EQ(t.tm_min, 59);
  EXPECT_EQ(t.tm_sec, 59);
  ExpectValue("GetFileAttributes(" + Path("f.txt") + ").time", ZStr("31-Dec-1999 23:59:59"));

  Ok("SetFileAttributes(" + Path("f.txt") + ", {flags = #FILEATTR_NORMAL | #FILEATTR_SCRIPT, comment = ''})");
  // After NORMAL with SCRIPT, the protection attribute and the comment read as empty, and the
  // owner's execute bit comes back.
  EXPECT_EQ(Xattr("f.txt", "user.zorvane.protection"), "");
  EXPECT_EQ(Xattr("f.txt", "user.zorvane.comment"), "");
  ASSERT_EQ(stat(dir.File("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0700, 0700u);
  Ok("SetFileAttributes(" + Path("f.txt") + ", {})");  // nothing asked, nothing changed
}

TEST_F(DosAttributes, ABadTimeStopsBeforeTheCommentButAfterTheFlags) {
  File("f.txt", "x");
  // Refused: a day past the month's end, a single-digit day without its zero, a misspelled month,
  // hour 24, minute 60, second 60, wrong separators, 31 February, a missing time, a wrong time
  // separator and day zero.
  const char* bad[] = {"32-Dec-1999 23:59:59", "1-Dec-1999 23:59:59", "31-Dez-1999 23:59:59",
                       "31-Dec-1999 24:00:00", "31-Dec-1999 23:60:00", "31-Dec-1999 23:59:60",
                       "31/Dec/1999 23:59:59", "31-Feb-2001 12:00:00", "31-Dec-1999",
                       "31-Dec-1999 23-59-59", "00-Jan-2000 00:00:00"};
  for (const char* time : bad) {
    SCOPED_TRACE(time);
    ExpectError("SetFileAttributes(" + Path("f.txt") + ", {time = '" + time + "'})", 1284);
  }
  // 'soon' fails after the flags were written but before the comment: the order is flags, time,
  // comment, and earlier steps are not undone.
  ExpectError("SetFileAttributes(" + Path("f.txt") + ", {flags = #FILEATTR_READ_USR, comment = 'no', time = 'soon'})",
              1284);
  EXPECT_EQ(Xattr("f.txt", "user.zorvane.protection"), "1");  // the flags were set
  EXPECT_EQ(Xattr("f.txt", "user.zorvane.comment"), "");      // the comment was not
  ExpectErrors({
      {"SetFileAttributes('x', 5)", 1139},
  });
  // The flags must be a number and time and comment must be strings. An 80-character comment is
  // refused with its own code.
  ExpectError("SetFileAttributes(" + Path("f.txt") + ", {flags = 'many'})", 1188);
  ExpectError("SetFileAttributes(" + Path("f.txt") + ", {time = {}})", 1246);
  ExpectError("SetFileAttributes(" + Path("f.txt") + ", {comment = {}})", 1246);
  ExpectError("SetFileAttributes(" + Path("f.txt") + ", {comment = '" + std::string(80, 'c') + "'})", 1283);
  ExpectError("SetFileAttributes(" + Path("missing") + ", {})", 1285);
}

// ---- Starting programs ----------------------------------------------------------

class DosRunning : public DosPaths {
 protected:
  // A shell script in the scratch folder that writes its arguments to out.
  std::string Program(const std::string& name) {
    std::string path = dir.File(name);
    // The script writes each argument followed by '|' to "out" beside itself. With no arguments
    // printf still applies the format once, so the output is "|".
    File(name, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/out\"\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Out() { return Tree().count("out") != 0 ? Tree().at("out").data : "<none>"; }
};

TEST_F(DosRunning, ExecuteRunsAQuotedNameWithBlanksAsOneProgram) {
  std::string program = Program("my prog");
  // The quoted name with a blank stays one program name; the two blanks after it only separate it
  // from the arguments.
  Ok("Execute(" + QuoteScriptText("\"" + program + "\"  one two") + ")");
  EXPECT_EQ(Out(), "one|two|");
}

TEST_F(DosRunning, NothingInAProgramNameReachesTheShell) {
  std::string program = Program("p;touch pwned");
  Ok("Execute(" + QuoteScriptText("\"" + program + "\"") + ")");
  EXPECT_EQ(Out(), "|");  // the program ran, without arguments
  // No "pwned" file shows the ';' in the name went to the program start as part of one path and
  // was never read as a command line.
  EXPECT_EQ(Tree().count("pwned"), 0u);
}

TEST_F(DosRunning, ExecuteWaitsAndTheArgumentsAreTheScriptsOwnLine) {
  std::string program = Program("prog");
  // 'a b' stays one argument. Out is read right after the call, so Execute must have waited for
  // the program to end.
  Ok("Execute(" + QuoteScriptText(program + " 'a b' c") + ")");
  EXPECT_EQ(Out(), "a b|c|");
}

TEST_F(DosRunning, AnOpenQuoteOrAnEmptyLineIsWrongUsage) {
  // An unclosed quote and an empty line are refused with the same code by both Run and Execute,
  // while a plain command line still runs.
  ExpectErrors({{"Run('\"never closed')", 1055},
                {"Execute('\"never closed')", 1055},
                {"Run('')", 1055},
                {"Execute('')", 1055}});
  Ok("Run('true')");
}

}  // namespace
