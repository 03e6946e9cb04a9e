// The window system's libraries stay loaded to the end, also those loaded
// after the first display opened.
#include "platform/display/keep_libraries.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// A library of the window system that the player never links or loads itself.
constexpr const char* LateLibrary = "libXmu.so.6";

bool Loaded(const char* name) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// A display opened again walks the loaded objects only when new ones came:
// one loaded between two openings must be kept all the same.
TEST(KeepGraphicsLibraries, KeepsALibraryLoadedAfterTheFirstDisplay) {
  ASSERT_FALSE(Loaded(LateLibrary)) << "loaded before the test";
  KeepGraphicsLibraries();
  KeepGraphicsLibraries();  // nothing new since the first walk
  void* late = dlopen(LateLibrary, RTLD_NOW);
  ASSERT_NE(late, nullptr) << dlerror();
  KeepGraphicsLibraries();
  KeepGraphicsLibraries();
  dlclose(late);
  EXPECT_TRUE(Loaded(LateLibrary)) << "unloaded when its last handle was closed";
}

}  // namespace
