// A machine for the embedding-interface and auxiliary-layer tests: bodies
// written as lambdas run as native commands inside a protected call, so a
// raised error comes back as its code.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vm/api.h"

class ApiMachine : public ::testing::Test {
 public:
  using Body = std::function<VmCommandResult(VmThread*)>;
  using Pusher = std::function<void(VmThread*)>;

 protected:
  void SetUp() override {
    vmHostHooks = VmHostHooks{};
    L = VmOpen();
    ASSERT_NE(L, nullptr);
  }
  void TearDown() override {
    if (L != nullptr) VmClose(L);
    vmHostHooks = VmHostHooks{};
  }

  // Calls body as a native command with the arguments that push leaves on the
  // stack, wanting nresults results. Returns 0 or the raised code; after an
  // error the stack is put back as it was.
  int32_t Call(const Pusher& push, const Body& body, int nresults = 0) {
    int base = VmGetTop(L);
    VmPushNativeClosure(L, Trampoline, 0);
    push(L);
    int nargs = VmGetTop(L) - base - 1;
    const Body* saved = current;
    current = &body;
    int32_t status = VmProtectedCall(L, nargs, nresults, 0);
    current = saved;
    if (status != 0) VmSetTop(L, base);
    return status;
  }
  // The same without arguments and without results.
  int32_t Run(const std::function<void(VmThread*)>& body) {
    return Call([](VmThread*) {}, [&](VmThread* T) -> VmCommandResult {
      body(T);
      return 0;
    });
  }

  // The string at index as a std::string (embedded NULs kept).
  static std::string StringAt(VmThread* T, int index) {
    const char* s = VmToString(T, index);
    return s != nullptr ? std::string(s, VmStrLen(T, index)) : std::string("<null>");
  }

  VmThread* L = nullptr;

 private:
  static VmCommandResult Trampoline(VmThread* T) { return (*current)(T); }
  static inline const Body* current = nullptr;
};
