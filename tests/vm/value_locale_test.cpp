// Numbers are written with a dot and read with a dot whatever the locale of
// the process, here a German one whose decimal separator is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/vm/support/value_machine.h"
#include "vm/value.h"

namespace {

const char* const kLocale = "de_DE.UTF-8";

// Switches the process to a comma locale for one test, generating it into a
// private folder when the system has not installed it. Back to "C" afterwards.
class CommaLocale : public ValueMachine {
 protected:
  void SetUp() override {
    ValueMachine::SetUp();
    if (std::setlocale(LC_ALL, kLocale) == nullptr) Generate();
    if (std::setlocale(LC_ALL, kLocale) == nullptr) GTEST_SKIP() << "no " << kLocale << " locale can be had";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the runtime itself now writes a comma";
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    if (!folder.empty()) {
      unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    ValueMachine::TearDown();
  }

  void Generate() {
    char pattern[] = "/tmp/zv-locale-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder = pattern;
    std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/" + kLocale + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    setenv("LOCPATH", folder.c_str(), 1);
  }

  std::string folder;
};

TEST_F(CommaLocale, NumbersAreWrittenWithADot) {
  char buf[VM_NUMBER_TEXT_SIZE];
  VmNumberToText(1.5, buf);
  EXPECT_STREQ(buf, "1.5");
  VmNumberToText(-0.001, buf);
  EXPECT_STREQ(buf, "-0.001");
  VmNumberToText(1234567.25, buf);
  EXPECT_STREQ(buf, "1234567.25") << "no grouping either";

  *S(0) = Num(0.1);
  *S(1) = Str("");
  ASSERT_EQ(Run([&] { VmConcatValues(L, 2, 1); }), 0);
  EXPECT_EQ(Text(S(0)), "0.1");
}

TEST_F(CommaLocale, NumbersAreReadWithADot) {
  struct Case { const char* text; bool ok; double value; };
  const Case cases[] = {
      {"1.5", true, 1.5}, {" 2.25 ", true, 2.25}, {"1,5", false, 0}, {"$FF", true, 255},
      {"0x10", true, 16}, {"1e3", true, 1000},
  };
  for (const Case& c : cases) {
    double n = 0;
    int ok = VmStringToNumber(c.text, std::strlen(c.text), &n);
    EXPECT_EQ(ok != 0, c.ok) << c.text;
    if (c.ok && ok) {
      EXPECT_EQ(n, c.value) << c.text;
    }
  }
  *S(0) = Str("0.5");
  *S(1) = Num(1);
  ASSERT_EQ(Run([&] { VmArith(L, S(2), S(0), S(1), VM_ARITH_ADD); }), 0);
  EXPECT_EQ(S(2)->n, 1.5);
}

}  // namespace
