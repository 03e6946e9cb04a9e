// The list commands on tables numbered from 0, and the bubble sort behind
// Sort with its prefix rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/shared/bubble_sort.h"
#include "tests/libs/support/system_machine.h"

namespace {

class SystemTables : public SystemMachine {
 protected:
  // Runs "t = <table> <statements>" and returns t's items from 0 to the
  // first nil, joined by commas.
  std::string Items(const std::string& table, const std::string& statements) {
    std::string source = "t = " + table + "\n" + statements +
                         "\nr = '' local i = 0 while GetType(RawGet(t, i)) ~= #NIL do"
                         " if i > 0 then r = r .. ',' end r = r .. t[i] i = i + 1 end";
    EXPECT_EQ(RunScript(source), 0) << source;
    return GlobalBytes("r").s;
  }
};

TEST_F(SystemTables, SortOrdersNumbersOrStringsInPlace) {
  const struct {
    const char* table;
    const char* sorted;
  } cases[] = {
      {"{3, 1, 2}", "1,2,3"},
      {"{3, -1, 2.5, 0, 10, -1}", "-1,-1,0,2.5,3,10"},
      {"{5}", "5"},
      {"{}", ""},
      // A string list ends at the first empty string; the rest stays as it is.
      {"{'b', 'A', '', 'a'}", "A,b,,a"},
      {"{'pear', 'Apple', 'fig'}", "Apple,fig,pear"},
      // Only the length of the shorter string is compared: a prefix, or the
      // same text in another case, keeps its place.
      {"{'abc', 'AB', 'b', 'a'}", "abc,AB,a,b"},
      {"{'b', 'B', 'a'}", "a,b,B"},
      {"{'Zed', 'zed', 'z', 'ZE'}", "Zed,zed,z,ZE"},
      // Upper-cased, '_' (0x5F) comes after the letters; '[' (0x5B) too.
      {"{'_x', 'b', '[', 'a'}", "a,b,[,_x"},
      // Latin-1 letters are upper-cased as well: e acute (0xE9, upper 0xC9)
      // comes before E circumflex (0xCA).
      {"{'\\202', '\\233', 'Z'}", "Z,\\233,\\202"},
  };
  for (const auto& c : cases) {
    std::string expected = c.sorted;
    ASSERT_EQ(RunScript(std::string("e = '") + c.sorted + "'"), 0);
    expected = GlobalBytes("e").s;
    EXPECT_EQ(Items(c.table, "Sort(t)"), expected) << c.table;
  }
  // The items behind the end of a string list are not looked at, nor changed.
  EXPECT_EQ(Items("{'b', 'a', '', 5, 'c'}", "Sort(t)"), "a,b,,5,c");
  // A nil at index 0 leaves the table alone, whatever follows.
  EXPECT_EQ(Items("{}", "t[1] = 'x' t[2] = 3 Sort(t) r2 = t[1] .. t[2]"), "");
  EXPECT_EQ(GlobalBytes("r2"), ZStr("x3"));
  // Number lists end at the first nil only.
  EXPECT_EQ(Items("{2, 1}", "t[3] = 0 Sort(t) r2 = t[3]"), "1,2");
  EXPECT_EQ(GlobalBytes("r2"), ZNum(0));
  ExpectErrors({
      {"Sort({1, 'a'})", 1019},
      {"Sort({'a', 1})", 1019},
      {"Sort({{}, {}})", 1019},
      {"Sort({1, 2, {}})", 1019},
      {"Sort({Sort})", 1019},
      {"Sort('text')", 1139},
      {"Sort()", 1014},
  });
  // A failed sort leaves the list as it was.
  EXPECT_EQ(Items("{3, 2, 'a'}", "ExitOnError(0) Sort(t) ExitOnError(1)"), "3,2,a");
}

// The sort rule written out plainly: every pass over every pair, no early end.
std::vector<std::string> ReferenceSort(std::vector<std::string> v) {
  auto upper = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7) ? u - 32 : u;
  };
  for (size_t pass = 1; pass < v.size(); pass++) {
    for (size_t j = 0; j + 1 < v.size(); j++) {
      const std::string &a = v[j], &b = v[j + 1];
      for (size_t k = 0; k < a.size() && k < b.size(); k++) {
        if (upper(a[k]) == upper(b[k])) continue;
        if (upper(b[k]) < upper(a[k])) std::swap(v[j], v[j + 1]);
        break;
      }
    }
  }
  return v;
}

TEST_F(SystemTables, SortFollowsThePlainRuleOnLongListsWhileTheCollectorRuns) {
  // Strings made at run time, so that the list holds their only references,
  // and a threshold of 1 KB, so that the collector runs at every chance.
  std::vector<std::string> input;
  for (int i = 0; i < 300; i++) input.push_back("item" + std::to_string((997 * i) % 300) + (i % 3 ? "x" : ""));
  std::string expected;
  for (const std::string& name : ReferenceSort(input)) expected += (expected.empty() ? "" : ",") + name;
  EXPECT_EQ(Items("{}",
                  "for i = 0, 299 do t[i] = 'item' .. (997 * i) % 300 .. IIf(i % 3, 'x', '') end"
                  " CollectGarbage(1) Sort(t) CollectGarbage(1)"),
            expected);
}

TEST_F(SystemTables, InsertItemShiftsFromThePosition) {
  const struct {
    const char* call;
    const char* items;
  } cases[] = {
      {"InsertItem(t, 'x', 0)", "x,a,b,c"},
      {"InsertItem(t, 'x', 1)", "a,x,b,c"},
      {"InsertItem(t, 'x', 3)", "a,b,c,x"},
      {"InsertItem(t, 'x', 99)", "a,b,c,x"},
      {"InsertItem(t, 'x', -1)", "a,b,c,x"},
      {"InsertItem(t, 'x', -7)", "a,b,c,x"},
      {"InsertItem(t, 'x')", "a,b,c,x"},
      {"InsertItem(t, 5, '1')", "a,5,b,c"},
  };
  for (const auto& c : cases) EXPECT_EQ(Items("{'a', 'b', 'c'}", c.call), c.items) << c.call;
  EXPECT_EQ(Items("{}", "InsertItem(t, 'x', 3)"), "x");
  EXPECT_EQ(Items("{'a', 'b', 'c'}", "InsertItem(t, 'x', 99) r2 = t[3]"), "a,b,c,x");
  EXPECT_EQ(GlobalBytes("r2"), ZStr("x"));
  // Items beyond the list's end (behind its first nil) are not moved.
  EXPECT_EQ(Items("{'a'}", "t[2] = 'z' InsertItem(t, 'x', 0)"), "x,a,z");
  ExpectErrors({{"InsertItem(1, 2)", 1139}, {"InsertItem({})", 1014}, {"InsertItem({}, 1, 2, 3)", 1192},
                {"InsertItem({}, 1, {})", 1137}});
}

TEST_F(SystemTables, RemoveItemGivesTheItemAndClosesTheGap) {
  const std::string count = "function count(...) return arg.n end\n";
  const struct {
    const char* call;
    const char* removed;
    const char* items;
  } cases[] = {
      {"RemoveItem(t)", "c", "a,b"},
      {"RemoveItem(t, -1)", "c", "a,b"},
      {"RemoveItem(t, 0)", "a", "b,c"},
      {"RemoveItem(t, 1)", "b", "a,c"},
      {"RemoveItem(t, 2)", "c", "a,b"},
      {"RemoveItem(t, 3)", "c", "a,b"},
      {"RemoveItem(t, 99)", "c", "a,b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Items("{'a', 'b', 'c'}", std::string("x = ") + c.call + " last = RawGet(t, 2)"), c.items) << c.call;
    EXPECT_EQ(GlobalBytes("x"), ZStr(c.removed)) << c.call;
    EXPECT_EQ(GlobalBytes("last"), ZNil()) << c.call;
  }
  ASSERT_EQ(RunScript(count + "n = count(RemoveItem({}))  n1 = count(RemoveItem({7}))"), 0);
  EXPECT_EQ(Global("n"), ZNum(0));
  EXPECT_EQ(Global("n1"), ZNum(1));
  ExpectErrors({{"RemoveItem('t')", 1139}, {"RemoveItem()", 1014}, {"RemoveItem({}, 1, 2)", 1192}});
}

TEST_F(SystemTables, ListItemsAndUnpackStopAtTheFirstNil) {
  const std::string count = "function count(...) return arg.n end\n";
  ExpectCases({
      {"ListItems({})", ZNum(0)},
      {"ListItems({1, 2, 3})", ZNum(3)},
      {"ListItems({1, 2, nil, 4})", ZNum(2)},
      {"ListItems({a = 1, b = 2})", ZNum(0)},
      {"ListItems({0, '', 0})", ZNum(3)},
  });
  ASSERT_EQ(RunScript(count + "a, b, c = Unpack({1, 'x', 3}) n = count(Unpack({})) m = count(Unpack({1, nil, 3}))"),
            0);
  EXPECT_EQ(Global("a"), ZNum(1));
  EXPECT_EQ(Global("b"), ZStr("x"));
  EXPECT_EQ(Global("c"), ZNum(3));
  EXPECT_EQ(Global("n"), ZNum(0));
  EXPECT_EQ(Global("m"), ZNum(1));
  // Up to 999 results; more would read as an error code, so they overflow the stack.
  ASSERT_EQ(RunScript(count + "t = {} for i = 0, 998 do t[i] = i end n = count(Unpack(t))"), 0);
  EXPECT_EQ(Global("n"), ZNum(999));
  EXPECT_EQ(RunScript("t = {} for i = 0, 999 do t[i] = i end Unpack(t)"), 1134);
  EXPECT_EQ(RunScript("t = {} for i = 0, 4999 do t[i] = i end Unpack(t)"), 1134);
  ExpectErrors({{"ListItems(5)", 1139}, {"Unpack(nil)", 1139}, {"ListItems()", 1014}});
}

TEST(BubbleSort, NamesCompareOverTheShorterLengthOnly) {
  EXPECT_EQ(CompareNamePrefixes("abc", 3, "AB", 2), 0);
  EXPECT_EQ(CompareNamePrefixes("", 0, "x", 1), 0);
  EXPECT_LT(CompareNamePrefixes("a", 1, "B", 1), 0);
  EXPECT_GT(CompareNamePrefixes("b", 1, "A", 1), 0);
  EXPECT_GT(CompareNamePrefixes("\xE9", 1, "E", 1), 0);   // as unsigned bytes
  EXPECT_EQ(CompareNamePrefixes("\xE9", 1, "\xC9", 1), 0);  // Latin-1 upper case
  EXPECT_EQ(CompareNamePrefixes("a\0b", 3, "A\0B", 3), 0);  // bytes beyond a NUL count
  EXPECT_LT(CompareNamePrefixes("a\0a", 3, "a\0b", 3), 0);
}

TEST(BubbleSort, NumbersAscendAndANaNIsNeverSmaller) {
  std::vector<double> v = {5, -2, 7, 0, -2, 3};
  BubbleSortNumbers(v.data(), v.size());
  EXPECT_EQ(v, (std::vector<double>{-2, -2, 0, 3, 5, 7}));
  std::vector<double> none;
  BubbleSortNumbers(none.data(), 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
