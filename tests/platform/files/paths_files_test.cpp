// Locks, examining, directory scans, renaming, deleting and making
// directories on a scratch tree. The tests run as root in CI, so they check
// the player's own rules, never a refusal by the operating system.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/assigns.h"
#include "platform/files/chunk_file.h"
#include "platform/files/directory_scan.h"
#include "platform/files/examine.h"
#include "platform/files/file_operations.h"
#include "platform/files/locks.h"
#include "platform/files/protection.h"
#include "platform/files/temporary_dir.h"
#include "platform/files/temporary_files.h"
#include "platform/files/volumes.h"
#include "player/support/temp_dir.h"
#include "vm/state.h"

namespace {

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string s = real != nullptr ? real : "";
  std::free(real);
  return s;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class PathsFiles : public testing::Test {
 protected:
  // root/ a.txt (3 bytes), B.dat (10 bytes), sub/ (inner.txt), empty/,
  // dirlink -> outside/, filelink -> a.txt; outside/ keep.txt
  void SetUp() override {
    char cwd[ZV_HOST_PATH_SIZE];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    start = cwd;
    root = dir.path() + "/root";
    dir.Write("root/a.txt", {1, 2, 3});
    dir.Write("root/B.dat", std::vector<uint8_t>(10, 7));
    dir.Write("root/sub/inner.txt", {9});
    mkdir((root + "/empty").c_str(), 0755);
    outside = dir.Write("outside/keep.txt", {4, 5});
    symlink((dir.path() + "/outside").c_str(), (root + "/dirlink").c_str());
    symlink("a.txt", (root + "/filelink").c_str());
  }
  void TearDown() override { ASSERT_EQ(chdir(start.c_str()), 0); }

  struct Entry {
    int32_t isDirectory;
    uint32_t size;
    int32_t isLink;
  };
  std::map<std::string, Entry> Scan(const std::string& path) {
    std::map<std::string, Entry> entries;
    zvLock* lock = LockPath(path.c_str(), 0);
    EXPECT_NE(lock, nullptr);
    zvDirScan* scan;
    EXPECT_EQ(BeginDirScan(lock, &scan), 0);
    const char* name;
    Entry e;
    while (NextDirEntry(lock, scan, &name, &e.isDirectory, &e.size)) {
      e.isLink = scan->isLink;
      EXPECT_EQ(entries.count(name), 0u) << name;
      entries[name] = e;
    }
    EndDirScan(scan);
    UnlockPath(lock);
    return entries;
  }

  TempDir dir;
  std::string start, root, outside;
};

TEST_F(PathsFiles, ScansListEntriesWithoutDotsAndNeverFollowDirectoryLinks) {
  auto entries = Scan(root);
  std::vector<std::string> names;
  for (const auto& [name, e] : entries) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"B.dat", "a.txt", "dirlink", "empty", "filelink", "sub"}));
  EXPECT_EQ(entries["a.txt"].isDirectory, 0);
  EXPECT_EQ(entries["a.txt"].size, 3u);
  EXPECT_EQ(entries["B.dat"].size, 10u);
  EXPECT_EQ(entries["sub"].isDirectory, 1);
  EXPECT_EQ(entries["sub"].size, 0u);
  EXPECT_EQ(entries["sub"].isLink, 0);
  EXPECT_EQ(entries["dirlink"].isDirectory, 0);  // a link, not the directory it points at
  EXPECT_EQ(entries["dirlink"].isLink, 1);
  EXPECT_EQ(entries["dirlink"].size, 0u);
  EXPECT_EQ(entries["filelink"].isLink, 1);
  EXPECT_EQ(entries["filelink"].size, 3u);
  EXPECT_TRUE(Scan(root + "/empty").empty());
}

TEST_F(PathsFiles, ScanStepsWithoutOutputs) {
  zvLock* lock = LockPath(root.c_str(), 0);
  zvDirScan* scan;
  ASSERT_EQ(BeginDirScan(lock, &scan), 0);
  int count = 0;
  while (NextDirEntry(lock, scan, nullptr, nullptr, nullptr)) count++;
  EXPECT_EQ(count, 6);
  EndDirScan(scan);
  UnlockPath(lock);
}

TEST_F(PathsFiles, ScanOfAFileIsNoDirectory) {
  zvLock* lock = LockPath((root + "/a.txt").c_str(), 0);
  ASSERT_NE(lock, nullptr);
  zvDirScan* scan = reinterpret_cast<zvDirScan*>(1);
  vmEngine.ErrorArgText[0] = '\0';
  EXPECT_EQ(BeginDirScan(lock, &scan), 1249);
  EXPECT_EQ(scan, nullptr);
  EXPECT_EQ(std::string(vmEngine.ErrorArgText), RealPath(root + "/a.txt"));
  UnlockPath(lock);
}

TEST_F(PathsFiles, ExamineFilesAndDirectories) {
  zvLock* lock = LockPath((root + "/B.dat").c_str(), 0);
  zvFileInfo info;
  ASSERT_EQ(ExamineLock(lock, &info), 0);
  EXPECT_EQ(info.isDirectory, 0);
  EXPECT_EQ(info.size, 10u);
  UnlockPath(lock);
  lock = LockPath((root + "/sub").c_str(), 0);
  ASSERT_EQ(ExamineLock(lock, &info), 0);
  EXPECT_EQ(info.isDirectory, 1);
  EXPECT_EQ(info.size, 0u);
  UnlockPath(lock);
}

TEST_F(PathsFiles, LockModesAndConflicts) {
  std::string file = root + "/a.txt";
  zvLock* shared1 = LockPath(file.c_str(), 0);
  ASSERT_NE(shared1, nullptr);
  EXPECT_EQ(shared1->access, ZV_ACCESS_READ);
  zvLock* shared2 = LockPath(file.c_str(), 0);
  ASSERT_NE(shared2, nullptr);
  EXPECT_EQ(LockPath(file.c_str(), 1), nullptr);  // exclusive while shared locks are held
  UnlockPath(shared1);
  UnlockPath(shared2);
  zvLock* exclusive = LockPath(file.c_str(), 1);
  ASSERT_NE(exclusive, nullptr);
  EXPECT_EQ(exclusive->access, ZV_ACCESS_WRITE);
  EXPECT_EQ(LockPath(file.c_str(), 0), nullptr);
  EXPECT_EQ(LockPath((root + "/filelink").c_str(), 0), nullptr);  // the same file through a link
  UnlockPath(exclusive);
  zvLock* other = LockPath(file.c_str(), -2);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->access, -2);
  UnlockPath(other);
  EXPECT_EQ(LockPath((root + "/missing").c_str(), 0), nullptr);
  UnlockPath(nullptr);
}

TEST_F(PathsFiles, LockNamesAreFullHostPaths) {
  zvLock* lock = LockPath((root + "/filelink").c_str(), 0);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->viaLink, 1);
  char name[ZV_HOST_PATH_SIZE];
  ASSERT_TRUE(GetLockName(lock, name, sizeof name));
  EXPECT_EQ(std::string(name), RealPath(root + "/a.txt"));
  char small[8];
  EXPECT_FALSE(GetLockName(lock, small, sizeof small));
  EXPECT_STREQ(small, "");
  UnlockPath(lock);
  ASSERT_EQ(chdir(root.c_str()), 0);
  EXPECT_EQ(ExpandPathName("sub", name, sizeof name), 0);
  EXPECT_EQ(std::string(name), RealPath(root + "/sub"));
  EXPECT_EQ(ExpandPathName("", name, sizeof name), 0);
  EXPECT_EQ(std::string(name), RealPath(root));
  EXPECT_EQ(ExpandPathName("nothing", name, sizeof name), 1043);
  EXPECT_EQ(ExpandPathName("sub", small, sizeof small), 1000);
  EXPECT_TRUE(GetFileFullName("a.txt", name, sizeof name));
  EXPECT_EQ(std::string(name), RealPath(root + "/a.txt"));
  EXPECT_FALSE(GetFileFullName("sub", name, sizeof name));  // a directory is no file
  EXPECT_FALSE(GetFileFullName("nothing", name, sizeof name));
}

// Another user who may write the folder swaps a real directory and a link
// to a folder elsewhere (the victim's) at one name, over and over. A lock
// of that name that reached the folder elsewhere must say so (viaLink),
// whatever the name held when it was looked at: a walk that deletes or
// copies a tree goes into a locked directory only when it came by no link.
TEST_F(PathsFiles, ALockReachedThroughALinkSaysSoWhenTheNameIsSwapped) {
  const std::string name = root + "/flip", swap = root + "/flip-link";
  ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
  ASSERT_EQ(symlink(outside.c_str(), swap.c_str()), 0);
  struct stat elsewhere;
  ASSERT_EQ(stat(outside.c_str(), &elsewhere), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (syscall(SYS_renameat2, AT_FDCWD, name.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0) return;
      swaps++;
    }
  });
  int reachedElsewhere = 0, takenForTheName = 0;
  for (int i = 0; i < 20000; i++) {
    zvLock* lock = LockPath(name.c_str(), 0);
    if (lock == nullptr) continue;
    if (lock->device == elsewhere.st_dev && lock->inode == elsewhere.st_ino) {
      reachedElsewhere++;
      if (lock->viaLink == 0) takenForTheName++;
    }
    UnlockPath(lock);
  }
  stop = true;
  swapper.join();
  ASSERT_GT(swaps.load(), 0) << "this file system cannot exchange names";
  EXPECT_GT(reachedElsewhere, 0);
  EXPECT_EQ(takenForTheName, 0) << "of " << reachedElsewhere << " locks that reached the folder through the link";
}

TEST_F(PathsFiles, ChangeCurrentDirHandsBackThePreviousDirectory) {
  zvLock* sub = LockPath((root + "/sub").c_str(), 0);
  zvLock* previous = ChangeCurrentDir(sub);
  ASSERT_NE(previous, nullptr);
  char name[ZV_HOST_PATH_SIZE];
  ASSERT_TRUE(GetLockName(previous, name, sizeof name));
  EXPECT_EQ(std::string(name), RealPath(start));
  EXPECT_TRUE(Exists("inner.txt"));  // relative paths resolve in the new directory
  zvLock* back = ChangeCurrentDir(previous);
  EXPECT_EQ(back, sub);
  EXPECT_EQ(RealPath("."), RealPath(start));
  UnlockPath(back);
  // A file cannot become the current directory; nothing changes.
  zvLock* file = LockPath((root + "/a.txt").c_str(), 0);
  EXPECT_EQ(ChangeCurrentDir(file), nullptr);
  EXPECT_EQ(RealPath("."), RealPath(start));
  UnlockPath(file);
  // Handing back the current directory's lock leaves the host where it is.
  zvLock* current = ChangeCurrentDir(nullptr);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current, previous);
  UnlockPath(current);
  EXPECT_EQ(RealPath("."), RealPath(start));
}

TEST_F(PathsFiles, ChangeCurrentDirNoticesADirectoryChangedBehindItsBack) {
  zvLock* sub = LockPath((root + "/sub").c_str(), 0);
  zvLock* previous = ChangeCurrentDir(sub);
  ASSERT_EQ(chdir(root.c_str()), 0);  // someone else moves
  zvLock* empty = LockPath("empty", 0);
  zvLock* was = ChangeCurrentDir(empty);  // hands back the directory really current
  char name[ZV_HOST_PATH_SIZE];
  ASSERT_TRUE(GetLockName(was, name, sizeof name));
  EXPECT_EQ(std::string(name), RealPath(root));
  UnlockPath(was);
  UnlockPath(ChangeCurrentDir(previous));
}

TEST_F(PathsFiles, RenamingNeverReplacesAnExistingFile) {
  std::string a = root + "/a.txt", b = root + "/B.dat";
  EXPECT_FALSE(RenamePath(a.c_str(), b.c_str()));
  EXPECT_EQ(dir.Read("root/a.txt"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(dir.Read("root/B.dat").size(), 10u);
  EXPECT_FALSE(RenamePath(a.c_str(), (root + "/empty").c_str()));  // nor a directory
  EXPECT_FALSE(RenamePath(a.c_str(), (root + "/dirlink").c_str()));  // nor a link
  EXPECT_TRUE(Exists(outside));
  ASSERT_TRUE(RenamePath(a.c_str(), (root + "/c.txt").c_str()));
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(dir.Read("root/c.txt"), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(RenamePath((root + "/sub").c_str(), (root + "/sub2").c_str()));
  EXPECT_TRUE(Exists(root + "/sub2/inner.txt"));
  EXPECT_FALSE(RenamePath((root + "/missing").c_str(), (root + "/x").c_str()));
}

TEST_F(PathsFiles, DeletingRemovesFilesAndEmptyDirectoriesOnly) {
  EXPECT_FALSE(DeletePath((root + "/sub").c_str()));  // not empty
  EXPECT_TRUE(Exists(root + "/sub/inner.txt"));
  EXPECT_TRUE(DeletePath((root + "/sub/inner.txt").c_str()));
  EXPECT_TRUE(DeletePath((root + "/sub").c_str()));
  EXPECT_FALSE(Exists(root + "/sub"));
  EXPECT_TRUE(DeletePath((root + "/empty").c_str()));
  // A link goes, never what it points at.
  EXPECT_TRUE(DeletePath((root + "/dirlink").c_str()));
  EXPECT_FALSE(Exists(root + "/dirlink"));
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(DeletePath((root + "/filelink").c_str()));
  EXPECT_TRUE(Exists(root + "/a.txt"));
  EXPECT_FALSE(DeletePath((root + "/missing").c_str()));
}

TEST_F(PathsFiles, ADeleteProtectedFileStays) {
  std::string file = root + "/a.txt";
  if (setxattr(file.c_str(), "user.zvprobe", "1", 1, 0) != 0) GTEST_SKIP() << "no user xattrs here";
  ASSERT_TRUE(SetFileProtection(file.c_str(), FILEATTR_READ_USR | FILEATTR_WRITE_USR));
  EXPECT_FALSE(DeletePath(file.c_str()));
  EXPECT_TRUE(Exists(file));
  ASSERT_TRUE(SetFileProtection(file.c_str(), FILEATTR_NORMAL));
  EXPECT_TRUE(DeletePath(file.c_str()));
}

TEST_F(PathsFiles, CreateDirectory) {
  EXPECT_EQ(CreateDirectory((root + "/new").c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat((root + "/new").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(CreateDirectory((root + "/new").c_str()), 1084);  // exists
  EXPECT_EQ(CreateDirectory((root + "/a.txt/x").c_str()), 1084);
  EXPECT_EQ(CreateDirectory((root + "/no/such").c_str()), 1084);
}

TEST_F(PathsFiles, OpeningADirectoryAsAFileFails) {
  EXPECT_EQ(OpenChunkFile(root.c_str(), ZV_FILE_READ), nullptr);
  EXPECT_EQ(OpenChunkFile((root + "/sub").c_str(), ZV_FILE_READWRITE), nullptr);
  EXPECT_EQ(OpenChunkFile((root + "/dirlink").c_str(), ZV_FILE_READ), nullptr);
}

TEST_F(PathsFiles, VolumeSpace) {
  double freeBytes = -1, usedBytes = -1;
  ASSERT_EQ(GetVolumeSpace(root.c_str(), &freeBytes, &usedBytes), 0);
  EXPECT_GT(usedBytes, 0);
  EXPECT_GE(freeBytes, 0);
  EXPECT_EQ(GetVolumeSpace((root + "/missing").c_str(), &freeBytes, &usedBytes), 1043);
}

TEST_F(PathsFiles, AssignsReachTheServices) {
  SetUserAssigns(("SCRATCH=" + root).c_str());
  zvLock* lock = LockPath("SCRATCH:sub", 0);
  ASSERT_NE(lock, nullptr);
  UnlockPath(lock);
  EXPECT_EQ(CreateDirectory("scratch:made"), 0);
  EXPECT_TRUE(Exists(root + "/made"));
  EXPECT_TRUE(RenamePath("Scratch:made", "SCRATCH:renamed"));
  EXPECT_TRUE(DeletePath("SCRATCH:renamed"));
  EXPECT_FALSE(Exists(root + "/renamed"));
  SetUserAssigns("");
}

// Fills the folder t as a script may leave it: a chain of folders depth
// levels deep, folders whose modes keep their owner out (000, 555, 300), at
// the top and at the bottom, each holding a file, and links to a folder and
// a file outside. Only system calls: it also runs in a child process.
bool MakeHostileTree(const std::string& t, int depth, const std::string& outsideDir, const std::string& outsideFile) {
  int fd = open(t.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = fd >= 0;
  for (int level = 0; ok && level <= depth; level++) {
    if (level == 0 || level == depth) {
      for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"locked", 0}, {"readonly", 0555}, {"blind", 0300}}) {
        ok = ok && mkdirat(fd, name, 0700) == 0;
        int inner = ok ? openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ok = ok && inner >= 0 && mkdirat(inner, "inner", 0700) == 0;
        int file = ok ? openat(inner, "inner/file", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0400) : -1;
        ok = ok && file >= 0 && write(file, "x", 1) == 1;
        if (file >= 0) close(file);
        ok = ok && fchmodat(inner, "inner", mode, 0) == 0 && fchmod(inner, mode) == 0;
        if (inner >= 0) close(inner);
      }
      ok = ok && symlinkat(outsideDir.c_str(), fd, "to-folder") == 0 && symlinkat(outsideFile.c_str(), fd, "to-file") == 0;
    }
    if (level == depth) break;
    ok = ok && mkdirat(fd, "d", 0700) == 0;
    int next = ok ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    close(fd);
    fd = next;
    ok = ok && fd >= 0;
  }
  if (fd >= 0) close(fd);
  return ok;
}

TEST_F(PathsFiles, TemporaryFilesLiveInsideTheTemporaryDirectoryOnly) {
  char name[ZV_HOST_PATH_SIZE];
  RemoveTemporaryDirectory();
  EXPECT_FALSE(MakeTemporaryFile(name, sizeof name));
  ASSERT_EQ(MakeTemporaryDirectory(), 0);
  std::string t = TemporaryDirectory();
  ASSERT_TRUE(MakeTemporaryFile(name, sizeof name));
  EXPECT_EQ(std::string(name).rfind(t + "/", 0), 0u);
  EXPECT_TRUE(Exists(name));
  char second[ZV_HOST_PATH_SIZE];
  ASSERT_TRUE(MakeTemporaryFile(second, sizeof second));
  EXPECT_STRNE(name, second);
  EXPECT_TRUE(DeleteTemporaryFile(name));
  EXPECT_FALSE(Exists(name));
  EXPECT_TRUE(DeleteTemporaryFile(name));  // missing already
  // Nothing outside T: is ever deleted.
  std::string victim = root + "/a.txt";
  EXPECT_FALSE(DeleteTemporaryFile(victim.c_str()));
  EXPECT_FALSE(DeleteTemporaryFile((t + "/../" + victim).c_str()));
  EXPECT_FALSE(DeleteTemporaryFile((t + "/..").c_str()));
  EXPECT_FALSE(DeleteTemporaryFile((t + "x/a").c_str()));
  mkdir((t + "/d").c_str(), 0700);
  EXPECT_FALSE(DeleteTemporaryFile((t + "/d").c_str()));
  symlink(victim.c_str(), (t + "/l").c_str());
  EXPECT_TRUE(DeleteTemporaryFile((t + "/l").c_str()));  // the link, not its target
  EXPECT_TRUE(Exists(victim));
  // More entries than one read of the folder returns, nested, with links
  // to a folder and a file outside.
  std::string nested = t + "/d/e";
  mkdir(nested.c_str(), 0700);
  for (int i = 0; i < 300; i++) {
    std::string name = nested + "/entry-with-a-longer-name-" + std::to_string(i);
    if (i % 50 == 0) {
      mkdir(name.c_str(), 0700);
      std::ofstream(name + "/inner") << "x";
    } else {
      std::ofstream(name) << i;
    }
  }
  symlink(root.c_str(), (nested + "/to-root").c_str());
  symlink(victim.c_str(), (t + "/d/to-victim").c_str());
  // Any depth, any modes: far deeper than the levels the walk keeps.
  mkdir((t + "/deep").c_str(), 0700);
  ASSERT_TRUE(MakeHostileTree(t + "/deep", 1000, dir.path() + "/outside", victim));
  RemoveTemporaryDirectory();
  EXPECT_FALSE(Exists(second));
  EXPECT_FALSE(Exists(t));
  EXPECT_TRUE(Exists(victim));
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(root + "/sub/inner.txt"));
}

// An unprivileged user's folders whose modes keep their owner out (000,
// 555, 300) are given the owner's rights and removed, at any depth; what
// links point at outside stays. The remover runs in a child process as the
// user nobody, with its temporary folder in a folder of nobody's, from a
// signal handler as a forced end runs it.
TEST_F(PathsFiles, TheTemporaryDirectoryGoesWholeForAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may become another user";
  struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::string base = dir.path() + "/tmp";
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  ASSERT_EQ(chown(base.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  std::string outsideDir = dir.path() + "/outside";
  RemoveTemporaryDirectory();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(2);
    if (setenv("TMPDIR", base.c_str(), 1) != 0 || MakeTemporaryDirectory() != 0) _exit(3);
    std::string t = TemporaryDirectory();
    for (int depth : {0, 140, 300}) {
      std::string top = t + "/tree" + std::to_string(depth);
      if (mkdir(top.c_str(), 0700) != 0 || !MakeHostileTree(top, depth, outsideDir, outside)) _exit(4);
    }
    // From a signal handler, as the forced end removes it.
    struct sigaction action {};
    action.sa_handler = [](int) { RemoveTemporaryDirectory(); };
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGUSR1, &action, nullptr) != 0 || raise(SIGUSR1) != 0) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not make its tree";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(base)) left.push_back(entry.path().filename());
  EXPECT_TRUE(left.empty()) << left[0] << " was left behind";
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(root + "/a.txt"));
}

}  // namespace
