// A machine with command libraries open as the player opens them: runtime
// hooks installed, the broker reset, each library's row of the player's
// library table called with the globals table on top. Scripts are compiled
// by zvc with the libraries' #NAME constants.
#pragma once

#include <string>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/zvc/zvc.h"

// A case of a table: an expression in the test dialect and its value.
struct ExpressionCase {
  const char* expression;
  ZvcVal value;
};
// An expression that must fail with its code.
struct ErrorCase {
  const char* expression;
  int32_t code;
};

class LibraryMachine : public ZvcMachine {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the library of that name through the player's library table.
  void OpenLibrary(const char* name);

  // Compiles and runs source with fresh engine globals; returns the run's
  // status (0 or the raised error code).
  int32_t RunScript(const std::string& source);
  // The global's value, strings with all their bytes.
  ZvcVal GlobalBytes(const char* name);
  // "r = <expression>" must run, and r must be the expected value.
  void ExpectValue(const std::string& expression, const ZvcVal& expected);
  // "r = <expression>" must fail with the code.
  void ExpectError(const std::string& expression, int32_t code);
  // Tables of such expressions.
  void ExpectCases(const std::vector<ExpressionCase>& cases);
  void ExpectErrors(const std::vector<ErrorCase>& cases);

  ZvcOptions options;
};
