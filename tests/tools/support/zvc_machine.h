// A machine for tests of zvc: loads compiled chunks, runs them under a
// protected call and reads the globals they set, all through the embedding
// interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vm/api.h"

// A script value as the tests compare it: nil, number, string, or any other
// type by its tag alone.
struct ZvcVal {
  int tag = VM_TNIL;
  double n = 0;
  std::string s;
};
inline ZvcVal ZNil() { return ZvcVal{}; }
inline ZvcVal ZNum(double n) { return ZvcVal{VM_TNUMBER, n, {}}; }
inline ZvcVal ZStr(std::string s) { return ZvcVal{VM_TSTRING, 0, std::move(s)}; }
bool operator==(const ZvcVal& a, const ZvcVal& b);
void PrintTo(const ZvcVal& v, std::ostream* os);

class ZvcMachine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a chunk; returns the loader's status (nothing stays on the stack).
  int32_t Load(const std::vector<uint8_t>& chunk);
  // Loads the chunk (which must load) and calls its main function without
  // arguments under a protected call; returns the call's status.
  int32_t Run(const std::vector<uint8_t>& chunk);

  void Register(const char* name, VmNativeFunction f);
  ZvcVal Global(const char* name);
  // global[key] read raw, where the global is a table (nil otherwise).
  ZvcVal Field(const char* global, const ZvcVal& key);

  VmThread* L = nullptr;

 private:
  void PushVal(const ZvcVal& v);
  ZvcVal TopVal();
};
