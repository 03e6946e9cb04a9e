// The start-up's registry: before the first library opens, the player
// state is under "clargs" and the table "inclevels" (its "count" 0) exists.
#include <gtest/gtest.h>

#include <string>

#include "player/library_set.h"
#include "player/main_driver.h"
#include "tests/player/support/temp_dir.h"
#include "vm/api.h"
#include "vm/aux.h"
#include "vm/aux_names.h"

namespace {

struct RegistrySeen {
  bool opened = false;
  bool playerState = false;
  bool inclevels = false;
  double count = -1;
};
RegistrySeen Seen;

int OpenProbe(VmThread* L) {
  Seen.opened = true;
  Seen.playerState = GetRegistryUserdata(L, "clargs") != nullptr;
  if (AuxPushRegistryTable(L, "inclevels", false)) {
    Seen.inclevels = true;
    VmPushString(L, "count");
    VmGetTable(L, -2);
    if (VmType(L, -1) == VM_TNUMBER) Seen.count = VmToNumber(L, -1);
    VmPop(L, 2);
  }
  return 0;
}

void NoCleanup(VmThread*) {}

TEST(StartRegistry, TheLibrariesOpenWithTheStartsRegistryTables) {
  const zvLibrary probe[] = {{"probe", OpenProbe, nullptr}};
  const zvLibrarySet libraries{probe, 1, NoCleanup, nullptr, nullptr};
  TempDir dir;
  // No applet to run: the start ends at its reading, after the libraries.
  std::string missing = dir.File("missing.zva");
  std::string debug = "-DEBUGDEVICE";
  std::string one = "1";
  std::string program = "ZorvanePlayer";
  char* argv[] = {program.data(), missing.data(), debug.data(), one.data(), nullptr};
  testing::internal::CaptureStdout();
  RunPlayer(4, argv, &libraries);
  std::string report = testing::internal::GetCapturedStdout();
  EXPECT_NE(report, "") << "the missing applet is reported";
  ASSERT_TRUE(Seen.opened);
  EXPECT_TRUE(Seen.playerState);
  EXPECT_TRUE(Seen.inclevels);
  EXPECT_EQ(Seen.count, 0);
}

}  // namespace
