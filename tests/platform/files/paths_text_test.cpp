// Path texts and assigns: splitting and joining paths with the original
// rules, and the mapping of assigns onto host directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files/assigns.h"
#include "platform/files/path_text.h"
#include "platform/files/temporary_dir.h"
#include "player/support/temp_dir.h"

namespace {

// GetPathPart gives the length of the directory part and GetFilePart the offset where the file
// name starts; these helpers turn both into strings.
std::string DirectoryPart(const char* path) { return std::string(path, GetPathPart(path)); }
std::string FilePartOf(const char* path) { return path + GetFilePart(path); }

// A trailing slash is dropped from the directory part, but a root slash, a double slash and a
// volume colon are kept; a colon after a slash still ends the directory part.
TEST(PathsText, PathAndFileParts) {
  struct {
    const char* path;
    const char* directory;
    const char* file;
  } cases[] = {
      {"volume:a/b/c", "volume:a/b", "c"},
      {"volume:dir/file", "volume:dir", "file"},
      {"volume:file", "volume:", "file"},
      {"volume:", "volume:", ""},
      {"file", "", "file"},
      {"", "", ""},
      {"dir/", "dir", ""},
      {"/file", "/", "file"},
      {"//file", "//", "file"},
      {"/usr/share/x", "/usr/share", "x"},
      {"a/b:c", "a/b:", "c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(FilePartOf(c.path), c.file) << c.path;
  }
}

// A slash is added only between a non-empty directory not ending in colon or slash and a name; an
// empty name leaves the directory as it is.
TEST(PathsText, AppendPathPart) {
  struct {
    const char* directory;
    const char* name;
    const char* joined;
  } cases[] = {
      {"dir", "file", "dir/file"},
      {"dir/", "file", "dir/file"},
      {"volume:", "file", "volume:file"},
      {"", "file", "file"},
      {"dir", "", "dir"},
      {"dir", "sub/file", "dir/sub/file"},
      {"dir", "/etc/hosts", "/etc/hosts"},  // a host path stands on its own
      {"dir", "T:x", "T:x"},                // so does an assign
      {"dir", "progdir:x", "progdir:x"},
      {"dir", "unknown:x", "dir/unknown:x"},  // not an assign: a plain name
  };
  for (const auto& c : cases) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.directory);
    EXPECT_TRUE(AppendPathPart(buffer, c.name, sizeof buffer)) << c.directory << " + " << c.name;
    EXPECT_STREQ(buffer, c.joined);
  }
}

TEST(PathsText, AppendPathPartThatDoesNotFitChangesNothing) {
  char buffer[8] = "abc";
  EXPECT_TRUE(AppendPathPart(buffer, "def", sizeof buffer));  // "abc/def" and its end: 8 bytes
  EXPECT_STREQ(buffer, "abc/def");
  // Adding /g would need ten bytes; a refusal must leave the buffer exactly as it was.
  EXPECT_FALSE(AppendPathPart(buffer, "g", sizeof buffer));
  EXPECT_STREQ(buffer, "abc/def");
  char small[4] = "ab";
  // An absolute name would replace the directory, but its five bytes exceed four, so this is
  // refused too and ab stays.
  EXPECT_FALSE(AppendPathPart(small, "/xyz", sizeof small));
  EXPECT_STREQ(small, "ab");
}

std::string Resolve(const char* path) {
  char out[ZV_HOST_PATH_SIZE];
  return ResolveAssignPath(path, out, sizeof out) ? out : "<none>";
}

class PathsAssigns : public testing::Test {
 protected:
  // The working directory is saved because some tests chdir; TearDown restores it and clears the
  // user assigns and the temporary directory, which outlive each test.
  void SetUp() override {
    char cwd[ZV_HOST_PATH_SIZE];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    start = cwd;
  }
  void TearDown() override {
    SetUserAssigns("");
    RemoveTemporaryDirectory();
    ASSERT_EQ(chdir(start.c_str()), 0);
  }
  TempDir dir;
  std::string start;
};

TEST_F(PathsAssigns, UserAssignsMapTheirNamesWithoutRegardToCase) {
  std::string data = dir.path() + "/data";
  // Entries are separated by colons and the return counts the accepted ones; Music's trailing
  // slash is dropped, as the single slash in the MUSIC:mod.tune result shows.
  EXPECT_EQ(SetUserAssigns(("DATA=" + data + ":Music=" + dir.path() + "/").c_str()), 2);
  EXPECT_EQ(Resolve("DATA:pictures/sea.iff"), data + "/pictures/sea.iff");
  EXPECT_EQ(Resolve("data:x"), data + "/x");
  EXPECT_EQ(Resolve("Data:"), data);
  EXPECT_EQ(Resolve("MUSIC:mod.tune"), dir.path() + "/mod.tune");
  EXPECT_TRUE(IsAssignPath("data:x"));
  // Only a whole known name before the colon makes an assign path.
  EXPECT_FALSE(IsAssignPath("dat:x"));
}

TEST_F(PathsAssigns, EverythingElseGoesToTheHostAsItIs) {
  SetUserAssigns("");
  // Unknown assigns, host paths and odd colon or backslash texts come back unchanged.
  for (const char* path : {"Work:file", "/abs/path", "rel/path", "dir/a:b", ":::chunk1:2@/x", "C:\\x"})
    EXPECT_EQ(Resolve(path), path);
  EXPECT_EQ(Resolve(""), ".");  // the current directory
}

TEST_F(PathsAssigns, BadUserAssignsAreIgnored) {
  // Refused entries: an empty name, no equals sign, an empty value, a slash in the name, the
  // reserved T and progdir in any case, and empty items; only GOOD counts.
  EXPECT_EQ(SetUserAssigns("=x:NOEQUALS:EMPTY=:a/b=/x:T=/x:progdir=/x:GOOD=/good::"), 1);
  EXPECT_EQ(Resolve("GOOD:f"), "/good/f");
  EXPECT_EQ(Resolve("EMPTY:f"), "EMPTY:f");
}

TEST_F(PathsAssigns, RelativeAssignsAreTakenAgainstTheDirectoryCurrentThen) {
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The relative value is fixed against the directory current at this call, so the later chdir to
  // / does not move it.
  SetUserAssigns("REL=sub");
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(Resolve("REL:f"), dir.path() + "/sub/f");
}

TEST_F(PathsAssigns, TheTemporaryAssignExistsOnlyWithItsDirectory) {
  RemoveTemporaryDirectory();
  // Without its directory, T: is refused, not passed on as a literal name.
  EXPECT_EQ(Resolve("T:file"), "<none>");  // never a file named "T:file" here
  ASSERT_EQ(MakeTemporaryDirectory(), 0);
  EXPECT_EQ(Resolve("T:file"), std::string(TemporaryDirectory()) + "/file");
  EXPECT_EQ(Resolve("t:"), TemporaryDirectory());
  // A user T is refused, counted as zero, and the player's own mapping stays.
  EXPECT_EQ(SetUserAssigns("T=/elsewhere"), 0);  // the player's own assign stays
  EXPECT_EQ(Resolve("T:file"), std::string(TemporaryDirectory()) + "/file");
}

TEST_F(PathsAssigns, ProgramDirectory) {
  char self[ZV_HOST_PATH_SIZE];
  // The default PROGDIR is the executable's directory; readlink adds no terminator, hence the byte
  // kept free and the one written after it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  std::string program = self;
  program.resize(program.rfind('/'));
  EXPECT_EQ(Resolve("PROGDIR:x"), program + "/x");
  ASSERT_TRUE(SetProgramDirectory(dir.path().c_str()));
  EXPECT_EQ(Resolve("PROGDIR:x"), dir.path() + "/x");
  EXPECT_EQ(Resolve("ProgDir:"), dir.path());
  ASSERT_TRUE(SetProgramDirectory(nullptr));
  EXPECT_EQ(Resolve("PROGDIR:x"), program + "/x");
}

TEST_F(PathsAssigns, SessionAssignsArePrivateDirectoriesOfTheUser) {
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  SetUserAssigns("");
  // RAM and ENV live under XDG_RUNTIME_DIR/zorvane/NAME, and after resolving the directory exists
  // with mode 0700, as checked below.
  EXPECT_EQ(Resolve("RAM:x"), dir.path() + "/zorvane/RAM/x");
  EXPECT_EQ(Resolve("ENV:Zorvane/prefs"), dir.path() + "/zorvane/ENV/Zorvane/prefs");
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/zorvane/RAM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A directory in its place that others may enter is not taken.
  chmod((dir.path() + "/zorvane/ENV").c_str(), 0777);
  EXPECT_EQ(Resolve("ENV:x"), "<none>");
  // The user may put RAM: elsewhere.
  SetUserAssigns("RAM=/somewhere");
  // Unlike T, a user assign replaces the session RAM.
  EXPECT_EQ(Resolve("RAM:x"), "/somewhere/x");
  unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(PathsAssigns, DataAssigns) {
  setenv("XDG_DATA_HOME", "/data/home", 1);
  // FONTS and LOCALE map to capitalised directories under XDG_DATA_HOME/zorvane.
  EXPECT_EQ(Resolve("FONTS:topaz.font"), "/data/home/zorvane/Fonts/topaz.font");
  EXPECT_EQ(Resolve("LOCALE:Catalogs"), "/data/home/zorvane/Locale/Catalogs");
  unsetenv("XDG_DATA_HOME");
}

TEST_F(PathsAssigns, ResultsThatDoNotFitAreRefused) {
  // The value is ZV_HOST_PATH_SIZE - 9 characters, so adding the 17 of /abcdefghijklmnop cannot
  // fit.
  SetUserAssigns(("LONG=/" + std::string(ZV_HOST_PATH_SIZE - 10, 'l')).c_str());
  EXPECT_EQ(Resolve("LONG:abcdefghijklmnop"), "<none>");
  char small[8];
  // Eight characters need nine bytes with the terminator; seven fit.
  EXPECT_FALSE(ResolveAssignPath("abcdefgh", small, sizeof small));
  EXPECT_TRUE(ResolveAssignPath("abcdefg", small, sizeof small));
}

}  // namespace
