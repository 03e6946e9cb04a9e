/*
 * Helpers for dos-library tests: script literals of any bytes, snapshots of a directory tree in a
 * map keyed by relative path, and the DosMachine fixture. SetUp keeps a handle to the current
 * directory so TearDown can return there after scripts change it. TearDown also closes the dos
 * library and sets ExitOnError back to 1 before the base teardown.
 */
#include "tests/libs/support/dos_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "libs/libraries.h"
#include "player/broker.h"
#include "vm/state.h"

namespace fs = std::filesystem;

std::string QuoteScriptText(const std::string& bytes) {
  std::string s = "'";
  for (unsigned char c : bytes) {
    // Quotes, backslashes, control bytes and bytes above 126 become decimal escapes, so a quote
    // (39) turns into \39 and any byte survives the round trip.
    if (c == '\'' || c == '\\' || c < 32 || c > 126) {
      s += "\\" + std::to_string(int(c));
    } else {
      s += char(c);
    }
  }
  return s + "'";
}

bool TreeEntry::operator==(const TreeEntry& o) const {
  // Every field takes part, so a changed comment, protection or permission bit makes two entries
  // differ.
  return kind == o.kind && data == o.data && mode == o.mode && comment == o.comment && protection == o.protection;
}

void PrintTo(const TreeEntry& e, std::ostream* os) {
  *os << e.kind << " '" << e.data << "' mode " << std::oct << e.mode << std::dec << " comment '" << e.comment
      << "' protection '" << e.protection << "'";
}

static std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  // lgetxattr reads the link itself. A missing attribute, an error or a value too big for the
  // buffer gives n of 0 or less, and so an empty string.
  ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
  return n > 0 ? std::string(value, size_t(n)) : std::string();
}

TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot tree;
  std::error_code ec;
  // The error_code overloads stop the walk instead of throwing, so a missing root gives an empty
  // snapshot.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string path = it->path().string();
    struct stat st;
    // An entry that lstat cannot read is left out.
    if (lstat(path.c_str(), &st) != 0) continue;
    TreeEntry e;
    // Only the permission and special bits are kept.
    e.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      e.data = fs::read_symlink(it->path(), ec).string();
      // A link's mode is always 0, so it never affects a comparison.
      e.mode = 0;
    } else if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
    } else {
      e.kind = 'f';
      std::ifstream in(path, std::ios::binary);
      e.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (e.kind != 'l') {
      e.comment = Attribute(path, "user.zorvane.comment");
      e.protection = Attribute(path, "user.zorvane.protection");
    }
    // The key is relative to root, so snapshots of trees in different places compare equal.
    tree[it->path().lexically_relative(root).string()] = e;  // never through a link
  }
  return tree;
}

std::vector<std::string> TreePaths(const TreeSnapshot& tree) {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : tree) paths.push_back(path);
  return paths;
}

// What a callback sees of its depth, and a player that is told to end.
static VmCommandResult CallbackDepthNative(VmThread* L) {
  VmPushNumber(L, zvBroker.CallbackDepth);
  return 1;
}

// rawfield(t, k): t[k] without an error for a missing key (nil then).
static VmCommandResult RawFieldNative(VmThread* L) {
  // A copy of the key goes on top, and VmRawGet replaces it with t[k], the single result.
  VmPushValue(L, 2);
  VmRawGet(L, 1);
  return 1;
}

static VmCommandResult QuitNative(VmThread*) {
  vmEngine.QuitFlag = 1;
  return 0;
}

void DosMachine::SetUp() {
  LibraryMachine::SetUp();
  // An O_PATH handle is enough for fchdir, which takes the process back in TearDown even if a
  // script changed directory.
  startDir = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(startDir, 0);
  OpenLibrary("dos");
  Register("callbackdepth", CallbackDepthNative);
  Register("quitplayer", QuitNative);
  Register("rawfield", RawFieldNative);
}

void DosMachine::TearDown() {
  CloseDosLibrary(L);
  if (startDir >= 0) {
    EXPECT_EQ(fchdir(startDir), 0);
    close(startDir);
  }
  // ExitOnError goes back to 1 whatever a test set it to.
  zvBroker.ExitOnError = 1;
  LibraryMachine::TearDown();
}

void DosMachine::Ok(const std::string& source) { ASSERT_EQ(RunScript(source), 0) << source; }

void DosMachine::File(const std::string& name, const std::string& bytes) {
  dir.Write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void DosMachine::Files(const std::vector<std::string>& names) {
  // Each file holds its own name, so a snapshot shows which file ended up where.
  for (const std::string& name : names) File(name, name);
}

// create_directories also makes missing parents and succeeds if the folder already exists.
void DosMachine::Folder(const std::string& name) { fs::create_directories(dir.File(name)); }

void DosMachine::Link(const std::string& name, const std::string& target) {
  // A relative target is resolved from the link's folder, not from the current directory.
  fs::create_symlink(target, dir.File(name));
}
