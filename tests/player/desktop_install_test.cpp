// The install for the desktop: the programs, the desktop entry, the
// applet MIME type and the icon land where a desktop looks for them, the
// entry passes desktop-file-validate and starts the installed player as a
// desktop start, and the MIME database built from the type knows applets by
// their magic bytes and their name and shows them with the player's icon.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/player/support/temp_dir.h"

namespace {

// Runs a shell command line; its standard output and error, and its status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int rc = pclose(p);
  if (status != nullptr) *status = rc;
  return out;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Every file below root, relative, sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::string list = Shell("cd " + Quoted(root) + " && find . -type f -o -type l | sort");
  std::vector<std::string> files;
  size_t start = 0;
  for (size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1)
    files.push_back(list.substr(start, end - start));
  return files;
}

TEST(DesktopInstall, AStagedInstallHoldsTheProgramsTheEntryAndTheMimeType) {
  TempDir stage;
  int status = -1;
  std::string log = Shell("DESTDIR=" + Quoted(stage.path()) + " " ZV_CMAKE " --install " ZV_BUILD_DIR " --prefix /opt/zv",
                          &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(FilesBelow(stage.path()), (std::vector<std::string>{
                                          "./opt/zv/bin/ZorvanePlayer",
                                          "./opt/zv/bin/zvrexx",
                                          "./opt/zv/bin/zvrexxd",
                                          "./opt/zv/share/applications/zorvaneplayer.desktop",
                                          "./opt/zv/share/icons/hicolor/scalable/apps/zorvaneplayer.svg",
                                          "./opt/zv/share/mime/packages/zorvaneplayer.xml",
                                      }));
  for (const char* program : {"ZorvanePlayer", "zvrexx", "zvrexxd"}) {
    struct stat st {};
    ASSERT_EQ(stat(stage.File(std::string("opt/zv/bin/") + program).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0111u) << program;
  }
  // The staged install leaves the system's caches alone.
  EXPECT_EQ(log.find("update-mime-database"), std::string::npos);

  std::string entry = stage.File("opt/zv/share/applications/zorvaneplayer.desktop");
  EXPECT_EQ(Shell("desktop-file-validate " + Quoted(entry), &status), "");
  EXPECT_EQ(status, 0);
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nExec=/opt/zv/bin/ZorvanePlayer --desktop-start %f\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=application/x-zorvane-applet;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=zorvaneplayer\n"), std::string::npos) << text;
  std::ifstream icon(stage.File("opt/zv/share/icons/hicolor/scalable/apps/zorvaneplayer.svg"));
  std::string svg((std::istreambuf_iterator<char>(icon)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg.find("<svg"), std::string::npos);

  // The MIME database of the staged type, asked as a file manager asks.
  std::string share = stage.File("opt/zv/share");
  std::string dirs = " XDG_DATA_DIRS=" + Quoted(share) + ":/usr/share ";
  ASSERT_EQ(Shell(dirs + "update-mime-database " + Quoted(share + "/mime"), &status), "");
  ASSERT_EQ(status, 0);
  TempDir files;
  struct Case {
    const char* name;
    std::string bytes;
    bool applet;
  };
  const Case cases[] = {
    {"applet", std::string("ZVA\0\0\0\0\x10 rest", 12), true},
    {"named.zva", "not one inside", true},
    {"zva-without-zero", "ZVA1 rest of it", false},
    {"script", std::string("\x1bZVB\x01", 5), false},
  };
  for (const Case& c : cases) {
    std::ofstream(files.File(c.name), std::ios::binary) << c.bytes;
    std::string type = Shell("XDG_DATA_HOME=" + Quoted(files.File("home")) + dirs + "gio info -a standard::content-type " + Quoted(files.File(c.name)) +
                             " | sed -n 's/.*content-type: //p'");
    EXPECT_EQ(type == "application/x-zorvane-applet\n", c.applet) << c.name << ": " << type;
    // A file manager draws an applet with the type's generic icon, the player's.
    std::string icons = Shell("XDG_DATA_HOME=" + Quoted(files.File("home")) + dirs + "gio info -a standard::icon " + Quoted(files.File(c.name)));
    EXPECT_EQ(icons.find("zorvaneplayer") != std::string::npos, c.applet) << c.name << ": " << icons;
  }
}

}  // namespace
