// Tables: placement of keys in the array and hash parts, growth by rehash,
// the nil and NaN key rules, the size limit, traversal, the tag-method cache,
// and a differential run against a plain ordered map.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/vm/support/store_machine.h"
#include "vm/table.h"

namespace {

// Used both as a key that a store must refuse and a read must ignore, and in the random model,
// where NaN keys never enter the map.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class Table : public StoreMachine {
 protected:
  // Every (key, value) in traversal order.
  std::vector<std::pair<VmValue, VmValue>> Traverse(VmTable* t) {
    std::vector<std::pair<VmValue, VmValue>> out;
    // VmTableNext reads the current key from slot[0] and, while it answers nonzero, leaves the
    // next key in slot[0] and its value in slot[1]; nil starts from the first key. Slot 30 plus
    // its neighbour 31 stay inside the 32 slots that SetUp clears.
    VmValue* slot = S(30);
    VmSetNil(slot);
    // VmTableNext can raise (for example 1205 from an unknown key), so the loop runs protected and
    // a raise ends it with a nonzero code.
    int32_t code = Run([&] {
      while (VmTableNext(L, t, slot)) out.emplace_back(slot[0], slot[1]);
    });
    EXPECT_EQ(code, 0);
    return out;
  }
  // A table whose hash pointer is the shared emptyNode has no hash part, so the answer is false
  // without a scan; otherwise each node is checked for a raw-equal key.
  bool InHashPart(VmTable* t, const VmValue& key) {
    if (t->hash == &L->global->emptyNode) return false;
    // Only nodes with a non-nil value count as holding the key.
    for (int i = 0; i < VmTableNodeCount(t); i++)
      if (t->hash[i].value.tag != VM_TNIL && VmRawEqualValues(&t->hash[i].key, &key)) return true;
    return false;
  }
};

// NewTable(0, 4, 2) asks for 4 array slots and a log2 hash size of 2, that is 4 nodes.
TEST_F(Table, NewTableHasTheDefaultMetatableAndAnEmptyCache) {
  VmTable* t = NewTable(0, 4, 2);
  EXPECT_EQ(t->metatable, VmDefaultMetatable(L));
  EXPECT_EQ(VmDefaultMetatable(L)->metatable, VmDefaultMetatable(L));
  // 0xFF: every bit of the tag-method cache is set on a new table.
  EXPECT_EQ(t->flags, 0xFF);
  EXPECT_EQ(t->arraySize, 4);
  EXPECT_EQ(VmTableNodeCount(t), 4);
  // Index 1 lies in the array part, so its own nil slot comes back; index 5 lies outside both
  // parts and gives the shared VmNilObject.
  EXPECT_EQ(VmTableGetInt(t, 1)->tag, VM_TNIL);
  EXPECT_EQ(VmTableGetInt(t, 5), &VmNilObject);
  EXPECT_TRUE(Traverse(t).empty());
}

TEST_F(Table, MachineTablesHaveTheirStartingSizes) {
  VmTable* globals = VmValueTable(&L->globals);
  EXPECT_EQ(globals->arraySize, 0);
  EXPECT_EQ(VmTableNodeCount(globals), 16);
  VmTable* registry = VmRegistry(L);
  EXPECT_EQ(registry->arraySize, 4);
  EXPECT_EQ(VmTableNodeCount(registry), 16);
  EXPECT_EQ(VmDefaultMetatable(L)->hash, &L->global->emptyNode);
}

// Keys 0, 1 and 2 are stored in order into a table created with 3 array slots; the test expects
// the array part to end at 2 slots.
TEST_F(Table, ConstructorFromZeroPutsIndexZeroInTheHashPart) {
  VmTable* t = NewTable(0, 3, 0);
  const char* items[] = {"a", "b", "c"};
  for (int i = 0; i < 3; i++) *VmTableSetInt(L, t, i) = Str(items[i]);
  EXPECT_EQ(t->arraySize, 2);
  EXPECT_TRUE(InHashPart(t, Num(0)));
  EXPECT_EQ(Text(VmTableGetInt(t, 0)), "a");
  // array[k] holds index k + 1, so index 0 can only live in the hash part.
  EXPECT_EQ(Text(&t->array[0]), "b");
  EXPECT_EQ(Text(&t->array[1]), "c");
  VmValue nil = Nil();
  EXPECT_EQ(Text(VmTableGet(t, &nil)), "a");  // t[nil] is t[0]
}

// A nil key and the numbers 0 and -0.0 all reach the same entry, and traversal reports it as +0.
TEST_F(Table, NilKeyWritesIndexZero) {
  VmTable* t = NewTable(0);
  VmValue nil = Nil();
  EXPECT_EQ(Run([&] { *VmTableSet(L, t, &nil) = Num(5); }), 0);
  VmValue zero = Num(0), minusZero = Num(-0.0);
  EXPECT_EQ(VmTableGet(t, &zero)->n, 5);
  EXPECT_EQ(VmTableGet(t, &minusZero)->n, 5);
  auto all = Traverse(t);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].first.tag, VM_TNUMBER);
  EXPECT_FALSE(std::signbit(all[0].first.n));
}

TEST_F(Table, NaNKeyRaisesOnStoreAndFindsNothingOnRead) {
  VmTable* t = NewTable(0);
  VmValue nan = Num(kNaN);
  // The store raises before it hands back a slot, so the lambda never writes through it.
  EXPECT_EQ(Run([&] { VmTableSet(L, t, &nan); }), 1207);
  EXPECT_EQ(VmTableGet(t, &nan), &VmNilObject);
  EXPECT_TRUE(Traverse(t).empty());
}

// After keys 1..n are stored in order, the array part is the smallest power of two not below n: 3
// gives 4, 5 gives 8, 17 gives 32. No hash part is ever made.
TEST_F(Table, SequentialIntegersGrowThePowerOfTwoArrayPart) {
  VmTable* t = NewTable(0);
  struct Step { int n; int arraySize; };
  const Step steps[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {17, 32}};
  int done = 0;
  for (const Step& s : steps) {
    // done carries over between steps, so each step only adds keys done+1 through s.n.
    for (; done < s.n; done++) *VmTableSetInt(L, t, done + 1) = Num(done + 1);
    EXPECT_EQ(t->arraySize, s.arraySize) << "after " << s.n;
    EXPECT_EQ(t->hash, &L->global->emptyNode);
  }
  for (int i = 1; i <= 17; i++) EXPECT_EQ(VmTableGetInt(t, i)->n, i);
}

// With string keys only, the node count is the smallest power of two holding them, at least 2: 3
// keys give 4 nodes, 100 give 128. Every earlier key is read back after each step, so no growth
// loses an entry.
TEST_F(Table, HashPartDoublesWhenNoFreeNodeIsLeft) {
  VmTable* t = NewTable(0);
  struct Step { int n; int nodes; };
  const Step steps[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {100, 128}};
  int done = 0;
  for (const Step& s : steps) {
    for (; done < s.n; done++) SetField(t, "k" + std::to_string(done), Num(done));
    EXPECT_EQ(VmTableNodeCount(t), s.nodes) << "after " << s.n;
    for (int i = 0; i < done; i++) ASSERT_EQ(GetField(t, "k" + std::to_string(i))->n, i);
  }
  EXPECT_EQ(t->arraySize, 0);
}

TEST_F(Table, SparseIntegersStayInTheHashPart) {
  VmTable* t = NewTable(0);
  // Edge integers: 2^24 and the one above it, and the two int32 bounds, next to plain sparse ones.
  for (int k : {1, 100, 1000, -5, 1 << 24, (1 << 24) + 1, INT32_MAX, INT32_MIN}) *VmTableSetInt(L, t, k) = Num(k);
  VmValue big = Num(4294967296.0), half = Num(2.5);
  *VmTableSet(L, t, &big) = Num(1);
  *VmTableSet(L, t, &half) = Num(2);
  // Only key 1 makes it into the array part.
  EXPECT_EQ(t->arraySize, 1);
  EXPECT_TRUE(InHashPart(t, Num(100)));
  EXPECT_TRUE(InHashPart(t, Num(1 << 24)));
  for (int k : {1, 100, 1000, -5, 1 << 24, (1 << 24) + 1, INT32_MAX, INT32_MIN}) EXPECT_EQ(VmTableGetInt(t, k)->n, k);
  EXPECT_EQ(VmTableGet(t, &big)->n, 1);
  EXPECT_EQ(VmTableGet(t, &half)->n, 2);
}

TEST_F(Table, ArrayPartShrinksWhenItsKeysThinOut) {
  VmTable* t = NewTable(0);
  for (int i = 1; i <= 8; i++) *VmTableSetInt(L, t, i) = Num(i);
  // After this and the next store, only keys 1 and 8 are live out of the 8 array slots.
  for (int i = 2; i <= 8; i++) *VmTableSetInt(L, t, i) = Nil();
  *VmTableSetInt(L, t, 8) = Num(8);
  for (int i = 0; i < 3; i++) SetField(t, "x" + std::to_string(i), Num(i));  // forces rehashes
  // The rehash keeps only index 1 in the array and moves 8 to the hash part.
  EXPECT_EQ(t->arraySize, 1);
  EXPECT_TRUE(InHashPart(t, Num(8)));
  EXPECT_EQ(VmTableGetInt(t, 8)->n, 8);
  EXPECT_EQ(VmTableGetInt(t, 1)->n, 1);
  EXPECT_EQ(VmTableGetInt(t, 2), &VmNilObject);
}

TEST_F(Table, PartsAboveTwoToThe24RaiseTableOverflow) {
  struct Case { int arraySize, log2; int32_t code; };
  // Array sizes above 2^24, at INT32_MAX or negative, and log2 sizes of 25, 255 or -1 all raise
  // 1206; 16 slots with 16 nodes is a valid pair.
  const Case cases[] = {{(1 << 24) + 1, 0, 1206}, {INT32_MAX, 0, 1206}, {-1, 0, 1206},
                        {0, 25, 1206}, {0, 255, 1206}, {0, -1, 1206}, {16, 4, 0}};
  for (const Case& c : cases) {
    int32_t code = Run([&] { VmCreateTable(L, c.arraySize, c.log2); });
    EXPECT_EQ(code, c.code) << c.arraySize << " " << c.log2;
  }
}

TEST_F(Table, TraversalVisitsTheArrayPartFirst) {
  VmTable* t = NewTable(0);
  SetField(t, "x", Num(10));
  for (int i = 1; i <= 4; i++) *VmTableSetInt(L, t, i) = Num(i);
  SetField(t, "y", Num(20));
  ASSERT_EQ(t->arraySize, 4);
  // Keys 1..4 come first in index order even though "x" was stored before them; the order of the
  // hash keys is not fixed, so they are compared as a set.
  auto all = Traverse(t);
  ASSERT_EQ(all.size(), 6u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(all[i].first.n, i + 1);
  std::set<std::string> rest = {Text(&all[4].first), Text(&all[5].first)};
  EXPECT_EQ(rest, (std::set<std::string>{"x", "y"}));
}

TEST_F(Table, ContinuingFromARemovedKeyRaises1205) {
  VmTable* t = NewTable(0);
  SetField(t, "a", Num(1));
  SetField(t, "b", Num(2));
  VmValue* slot = S(30);
  VmSetNil(slot);
  ASSERT_EQ(Run([&] { ASSERT_EQ(VmTableNext(L, t, slot), 1); }), 0);
  // The removed key is copied out, and that copy is what the store is given.
  VmValue removed = slot[0];
  *VmTableSet(L, t, &removed) = Nil();
  slot[0] = removed;
  EXPECT_EQ(Run([&] { VmTableNext(L, t, slot); }), 1205);
  // A key never present raises the same, also in a table without hash part.
  VmValue absent = Str("zz");
  slot[0] = absent;
  EXPECT_EQ(Run([&] { VmTableNext(L, t, slot); }), 1205);
  // Slot 1 anchors a second table with the default sizes; number 1 is then outside both of its
  // parts.
  VmTable* empty = NewTable(1);
  slot[0] = Num(1);
  EXPECT_EQ(Run([&] { VmTableNext(L, empty, slot); }), 1205);
}

// Unlike a removed hash key, an array index whose value was set to nil is still a valid place to
// continue from: from 2 the next key is 3.
TEST_F(Table, ContinuingFromAnEmptiedArraySlotGoesOn) {
  VmTable* t = NewTable(0);
  for (int i = 1; i <= 4; i++) *VmTableSetInt(L, t, i) = Num(i);
  *VmTableSetInt(L, t, 2) = Nil();
  VmValue* slot = S(30);
  slot[0] = Num(2);
  int more = -1;
  EXPECT_EQ(Run([&] { more = VmTableNext(L, t, slot); }), 0);
  EXPECT_EQ(more, 1);
  EXPECT_EQ(slot[0].n, 3);
}

TEST_F(Table, GenericStoreClearsTheWholeCacheIntegerStoreKeepsIt) {
  VmTable* mt = NewTable(0);
  EXPECT_EQ(VmFastTagMethod(L, mt, VM_TM_INDEX), nullptr);
  EXPECT_EQ(mt->flags, 0xFF);
  *VmTableSetInt(L, mt, 1) = Num(1);
  EXPECT_EQ(mt->flags, 0xFF);
  SetField(mt, "unrelated", Num(1));
  // Integer stores left the flags alone; a store through the generic path clears every bit.
  EXPECT_EQ(mt->flags, 0);
  EXPECT_EQ(VmFastTagMethod(L, mt, VM_TM_INDEX), nullptr);
  // A lookup that finds nothing sets just that event's bit again.
  EXPECT_EQ(mt->flags, 1 << VM_TM_INDEX);
  // Adding "__index" after a lookup found none takes effect at once.
  SetField(mt, "__index", Num(7));
  const VmValue* tm = VmFastTagMethod(L, mt, VM_TM_INDEX);
  ASSERT_NE(tm, nullptr);
  EXPECT_EQ(tm->n, 7);
}

TEST_F(Table, TagMethodOfLooksOnlyAtTablesAndUserdata) {
  VmTable* mt = NewTable(0);
  SetField(mt, "__add", Num(3));
  VmTable* t = NewTable(1);
  t->metatable = mt;
  VmUserdata* u = VmNewUserdataBlock(L, 4);
  VmSetUserdata(S(2), u);
  // A new userdata gets the default metatable, which has no "__add", so the lookup gives the
  // shared nil.
  EXPECT_EQ(u->metatable, VmDefaultMetatable(L));
  EXPECT_EQ(VmTagMethodOf(L, S(2), VM_TM_ADD), &VmNilObject);
  u->metatable = mt;
  EXPECT_EQ(VmTagMethodOf(L, S(1), VM_TM_ADD)->n, 3);
  EXPECT_EQ(VmTagMethodOf(L, S(2), VM_TM_ADD)->n, 3);
  EXPECT_EQ(VmTagMethodOf(L, S(1), VM_TM_SUB), &VmNilObject);
  VmValue s = Str("__add"), n = Num(1), nil = Nil();
  // A string, number or nil gets no method, even a string equal to the event's name.
  for (const VmValue* v : {&s, &n, &nil}) EXPECT_EQ(VmTagMethodOf(L, v, VM_TM_ADD), &VmNilObject);
}

TEST_F(Table, AFailedRehashLeavesTheTableAsItWas) {
  VmTable* t = NewTable(0);
  *VmTableSetInt(L, t, 1) = Num(1);
  SetField(t, "a", Num(2));
  SetField(t, "b", Num(3));
  ASSERT_EQ(t->arraySize, 1);
  ASSERT_EQ(VmTableNodeCount(t), 2);
  // Key 2 needs a rehash: a new array part (first allocation) and new nodes (second).
  for (int64_t failAfter : {0, 1}) {
    uint64_t before = Allocated();
    // 0 fails the first allocation, 1 lets it through and fails the second.
    vmAllocFailAfter = failAfter;
    int32_t code = Run([&] { *VmTableSetInt(L, t, 2) = Num(4); });
    // Failures are switched off again before the checks, so the Traverse below is not hit by them.
    vmAllocFailAfter = -1;
    EXPECT_EQ(code, 1000);
    // Any allocation made before the failing one has been given back.
    EXPECT_EQ(Allocated(), before);
    EXPECT_EQ(t->arraySize, 1);
    EXPECT_EQ(VmTableGetInt(t, 1)->n, 1);
    EXPECT_EQ(GetField(t, "a")->n, 2);
    EXPECT_EQ(GetField(t, "b")->n, 3);
    EXPECT_EQ(Traverse(t).size(), 3u);
  }
  EXPECT_EQ(Run([&] { *VmTableSetInt(L, t, 2) = Num(4); }), 0);
  EXPECT_EQ(VmTableGetInt(t, 2)->n, 4);
  EXPECT_EQ(t->arraySize, 2);
}

// ---- Differential run against an ordered map -----------------------------------------

// A key of the model: numbers, strings and booleans, ordered by kind first.
using ModelKey = std::tuple<int, double, std::string>;

// Checks random stores, removals, reads and traversal steps against a std::map of the same keys.
class TableModel : public Table {
 protected:
  // Kinds sort first (numbers 0, strings 1, booleans 2). Nil and both zeros all become (0, 0.0),
  // matching the rule that the nil key is index 0.
  ModelKey ToModel(const VmValue& v) {
    switch (v.tag) {
      case VM_TNIL: return {0, 0.0, {}};  // the nil key is the number 0
      case VM_TNUMBER: return {0, v.n == 0 ? 0.0 : v.n, {}};
      case VM_TSTRING: return {1, 0.0, Text(&v)};
      case VM_TBOOLEAN: return {2, double(v.b), {}};
      default: ADD_FAILURE() << "unexpected key type " << v.tag; return {};
    }
  }
  // Of the 8 outcomes: 1 nil, 2 from the list of edge numbers, 2 dense integers 1..40, 1 boolean,
  // 1 NaN and 1 of 30 strings.
  VmValue RandomKey(std::mt19937& rng) {
    static const double numbers[] = {0, -0.0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, -1, -2, 0.5,
                                     1.5, 1e10, -1e10, 4294967296.0, 16777216, 16777217, 2147483647,
                                     -2147483648.0, 1e300};
    switch (rng() % 8) {
      case 0: return Nil();
      case 1: case 2: return Num(numbers[rng() % (sizeof numbers / sizeof numbers[0])]);
      case 3: case 4: return Num(double(1 + rng() % 40));  // dense integers
      case 5: return Bool(rng() % 2);
      case 6: return Num(kNaN);
      default: return Str("s" + std::to_string(rng() % 30));
    }
  }
  // Each value must be a number, no model key may come up twice, and the keys visited must equal
  // the model exactly.
  void ExpectSameContents(VmTable* t, const std::map<ModelKey, double>& model) {
    std::map<ModelKey, double> seen;
    for (auto& [k, v] : Traverse(t)) {
      EXPECT_EQ(v.tag, VM_TNUMBER);
      EXPECT_TRUE(seen.emplace(ToModel(k), v.n).second) << "key visited twice";
    }
    EXPECT_EQ(seen, model);
  }
};

// 12 seeds, each with random starting sizes of 0..2 and 1500 steps: 2 in 5 steps set, 1 in 5 each
// remove, get or continue a traversal.
TEST_F(TableModel, RandomOperationsAgreeWithAnOrderedMap) {
  for (uint32_t seed = 1; seed <= 12; seed++) {
    std::mt19937 rng(seed);
    VmTable* t = NewTable(0, int(rng() % 3), int(rng() % 3));
    std::map<ModelKey, double> model;
    for (int step = 0; step < 1500; step++) {
      VmValue key = RandomKey(rng);
      *S(1) = key;  // keeps a string key alive
      // A NaN key makes set and remove raise 1207 and leave the model alone, and a get find nil.
      bool isNaN = key.tag == VM_TNUMBER && std::isnan(key.n);
      switch (rng() % 5) {
        case 0: case 1: {  // set
          // The value is the step number, so each store is told apart from earlier ones.
          double value = double(step);
          int32_t code = Run([&] { *VmTableSet(L, t, &key) = Num(value); });
          if (isNaN) {
            ASSERT_EQ(code, 1207);
          } else {
            ASSERT_EQ(code, 0);
            model[ToModel(key)] = value;
          }
          break;
        }
        case 2: {  // remove
          int32_t code = Run([&] { *VmTableSet(L, t, &key) = Nil(); });
          ASSERT_EQ(code, isNaN ? 1207 : 0);
          if (!isNaN) model.erase(ToModel(key));
          break;
        }
        case 3: {  // get
          const VmValue* v = VmTableGet(t, &key);
          auto it = isNaN ? model.end() : model.find(ToModel(key));
          if (it == model.end()) {
            ASSERT_EQ(v->tag, VM_TNIL);
          } else {
            ASSERT_EQ(v->tag, VM_TNUMBER);
            ASSERT_EQ(v->n, it->second);
          }
          break;
        }
        default: {  // continue a traversal from the key
          VmValue* slot = S(2);
          slot[0] = key;
          int32_t code = Run([&] { VmTableNext(L, t, slot); });
          int k;
          // The range check comes before the comma expression, so int() only sees values from 1 to
          // arraySize; k must then equal key.n, which lets 3.0 count but not 1.5.
          bool inArray = key.tag == VM_TNUMBER && key.n >= 1 && key.n <= t->arraySize &&
                         (k = int(key.n), double(k) == key.n);
          // NaN is ruled out before ToModel, since a NaN inside a map key would break the map's
          // ordering.
          bool present = !isNaN && key.tag != VM_TNIL && model.count(ToModel(key)) > 0;
          // Continuing is fine from nil, from an index inside the array part (even one holding
          // nil), or from a present key; anything else raises 1205.
          ASSERT_EQ(code, (key.tag == VM_TNIL || inArray || present) ? 0 : 1205) << "seed " << seed;
          break;
        }
      }
      if (step % 100 == 0) ExpectSameContents(t, model);
    }
    ExpectSameContents(t, model);
    // Emptying the table while traversing in order (always from the first key).
    for (;;) {
      VmValue* slot = S(2);
      VmSetNil(slot);
      int more = 0;
      ASSERT_EQ(Run([&] { more = VmTableNext(L, t, slot); }), 0);
      // Each round starts again from nil and removes the first key found, so traversal never
      // continues from a removed key; the model being empty afterwards shows every key was
      // reached.
      if (!more) break;
      VmValue k = slot[0];
      *VmTableSet(L, t, &k) = Nil();
      model.erase(ToModel(k));
    }
    EXPECT_TRUE(model.empty());
  }
}

}  // namespace
