// A machine with the dos library open, a scratch folder for each test, and
// what the tests of paths, copies and deletes share: script literals of
// paths, snapshots of whole trees, and natives that show a callback's depth
// (callbackdepth()), end the player from inside a callback (quitplayer())
// and read a field that may be missing (rawfield(t, k)).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/libs/support/library_machine.h"
#include "tests/player/support/temp_dir.h"

// A script string literal of any bytes.
std::string QuoteScriptText(const std::string& bytes);

// One entry of a tree: kind ('f' file, 'd' directory, 'l' link), a file's
// bytes or a link's target, the permission bits and the comment and
// protection kept in extended attributes.
struct TreeEntry {
  char kind = 0;
  std::string data;
  mode_t mode = 0;
  std::string comment, protection;
  bool operator==(const TreeEntry& other) const;
};
void PrintTo(const TreeEntry& e, std::ostream* os);
// Every entry below root by its relative path; links are not followed.
using TreeSnapshot = std::map<std::string, TreeEntry>;
TreeSnapshot SnapshotTree(const std::string& root);
// The relative paths of a snapshot, in order.
std::vector<std::string> TreePaths(const TreeSnapshot& tree);

class DosMachine : public LibraryMachine {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The quoted absolute path of name in the scratch folder.
  std::string Path(const std::string& name) const { return QuoteScriptText(dir.File(name)); }
  // Runs source, which must succeed.
  void Ok(const std::string& source);
  // Makes a file (with its folders) or a folder in the scratch folder.
  void File(const std::string& name, const std::string& bytes);
  // Files that hold their own names.
  void Files(const std::vector<std::string>& names);
  void Folder(const std::string& name);
  void Link(const std::string& name, const std::string& target);
  // The scratch folder's tree.
  TreeSnapshot Tree() const { return SnapshotTree(dir.path()); }

  TempDir dir;
  int startDir = -1;  // the directory current before the test
};
