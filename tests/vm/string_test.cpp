// Interned strings: hashing, identity, the string table's growth and
// shrinking, and the fixed strings of a new machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vm/support/store_machine.h"
#include "vm/string.h"

namespace {

TEST(StringHash, UsesUnsignedBytes) {
  struct Case { std::string bytes; uint32_t hash; };
  // Worked by hand from the rule h ^= (h << 5) + (h >> 2) + byte, seeded with
  // the length; a signed byte 0xFF would give 30 instead of 286.
  const Case cases[] = {
      {"", 0}, {"a", 128}, {"ab", 5161}, {"\xff", 286}, {std::string("\0", 1), 33},
  };
  // The one-byte NUL string needs its explicit length; seeded with 1, it hashes to 1 ^ (32 + 0 +
  // 0) = 33, so a zero byte still takes part.
  for (const Case& c : cases) EXPECT_EQ(VmHashBytes(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes;
}

TEST(StringHash, LongStringsSampleEveryStepthByteFromTheEnd) {
  // Length 64: step 3, so the bytes at 63, 60, ..., 3 count and byte 1 does not.
  std::string a(64, 'x');
  std::string b = a, c = a;
  b[1] = 'y';
  c[3] = 'y';
  EXPECT_EQ(VmHashBytes(a.data(), a.size()), VmHashBytes(b.data(), b.size()));
  EXPECT_NE(VmHashBytes(a.data(), a.size()), VmHashBytes(c.data(), c.size()));
}

class StringTable : public StoreMachine {};

TEST_F(StringTable, SameBytesGiveTheSameObject) {
  const char text[] = "hello";
  VmString* a = VmInternString(L, text, 5);
  VmString* b = VmInternText(L, "hello");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->length, 5u);
  // The stored bytes carry a terminating NUL after the length, and a newly interned string has
  // reserved 0.
  EXPECT_EQ(a->reserved, 0);
  EXPECT_EQ(a->bytes()[5], '\0');
  EXPECT_NE(a, VmInternText(L, "hellO"));
}

TEST_F(StringTable, EmbeddedNulBytesCountWithTheFullLength) {
  VmString* anb = VmInternString(L, "a\0b", 3);
  VmString* anc = VmInternString(L, "a\0c", 3);
  VmString* a = VmInternString(L, "a", 1);
  VmString* an = VmInternString(L, "a\0", 2);
  EXPECT_NE(anb, anc);
  // "a" and "a\0" are separate objects, so the length belongs to a string's identity as much as
  // its bytes do.
  EXPECT_NE(a, an);
  EXPECT_NE(a, anb);
  EXPECT_EQ(anb, VmInternString(L, "a\0b", 3));
  EXPECT_EQ(an->length, 2u);
  EXPECT_EQ(VmInternString(L, "", 0), VmInternString(L, "", 0));
}

TEST_F(StringTable, NewMachineHoldsTheTagMethodNamesAndOneFixedText) {
  // A new machine holds 24 strings in 32 buckets: the tag-method names and the out-of-memory text,
  // all marked fixed.
  EXPECT_EQ(StringCount(), 24u);
  EXPECT_EQ(StringBuckets(), 32);
  for (int i = 0; i < VM_TM_N; i++) {
    VmString* s = L->global->tagMethodNames[i];
    EXPECT_EQ(std::string(s->bytes(), s->length), VmTagMethodNames[i]);
    EXPECT_TRUE(s->mark & VM_MARK_FIXED);
  }
  EXPECT_STREQ(VmTagMethodNames[VM_TM_INDEX], "__index");
  EXPECT_STREQ(VmTagMethodNames[VM_TM_DIVINT], "__divint");
  EXPECT_STREQ(VmTagMethodNames[VM_TM_CALL], "__call");
  EXPECT_TRUE(IsInterned("not enough memory"));
  EXPECT_TRUE(VmInternText(L, "not enough memory")->mark & VM_MARK_FIXED);
}

TEST_F(StringTable, TheThirtyThirdStringDoublesTheBuckets) {
  // Eight more strings bring the count to 32 with the buckets unchanged, so the table holds one
  // string per bucket before it grows.
  for (int i = 0; i < 8; i++) VmInternText(L, ("s" + std::to_string(i)).c_str());
  EXPECT_EQ(StringCount(), 32u);
  EXPECT_EQ(StringBuckets(), 32);
  VmInternText(L, "s8");
  EXPECT_EQ(StringCount(), 33u);
  EXPECT_EQ(StringBuckets(), 64);
  // Every string is still found after the redistribution.
  for (int i = 0; i <= 8; i++) EXPECT_TRUE(IsInterned("s" + std::to_string(i)));
  EXPECT_TRUE(IsInterned("__concat"));
}

TEST_F(StringTable, CollectionFreesUnreachableStringsAndKeepsTheRest) {
  VmSetString(S(0), VmInternText(L, "kept"));
  for (int i = 0; i < 5; i++) VmInternText(L, ("garbage" + std::to_string(i)).c_str());
  // The 24 fixed strings, "kept" and five unreferenced ones make 30; the collection leaves 25,
  // keeping "kept" only because S(0) refers to it.
  EXPECT_EQ(StringCount(), 30u);
  VmCollectGarbage(L);
  EXPECT_EQ(StringCount(), 25u);
  EXPECT_TRUE(IsInterned("kept"));
  EXPECT_FALSE(IsInterned("garbage0"));
  EXPECT_TRUE(IsInterned("not enough memory"));
  EXPECT_TRUE(IsInterned("__gc"));
  // Interning "kept" again returns the object S(0) holds, so the survivor was not replaced.
  EXPECT_EQ(VmValueString(S(0)), VmInternText(L, "kept"));
}

TEST_F(StringTable, BucketsHalveAfterCollectionsDownToSixtyFour) {
  for (int i = 0; i < 200; i++) VmInternText(L, ("t" + std::to_string(i)).c_str());
  // 224 strings need 256 buckets; each collection then halves the buckets once, even though the
  // count falls straight back to 24.
  EXPECT_EQ(StringBuckets(), 256);
  VmCollectGarbage(L);
  EXPECT_EQ(StringCount(), 24u);
  EXPECT_EQ(StringBuckets(), 128);
  VmCollectGarbage(L);
  EXPECT_EQ(StringBuckets(), 64);
  VmCollectGarbage(L);
  EXPECT_EQ(StringBuckets(), 64);  // never below 64 this way
  EXPECT_TRUE(IsInterned("__index"));
}

TEST_F(StringTable, FreeingAllStringsGivesBackEveryByte) {
  // Many strings of many sizes, spread over a wide range of addresses.
  for (int i = 0; i < 20000; i++) VmInternText(L, std::string(size_t(i % 300), char('a' + i % 26)).append(std::to_string(i)).c_str());
  // The expected bytes are the bucket array plus VmStringSize of every string found by walking
  // each chain.
  uint64_t held = uint64_t(StringBuckets()) * sizeof(VmObject*);
  uint32_t seen = 0;
  for (int b = 0; b < StringBuckets(); b++)
    for (VmObject* o = L->global->strings.buckets[b]; o != nullptr; o = o->next, seen++)
      held += VmStringSize(static_cast<VmString*>(o)->length);
  ASSERT_EQ(seen, StringCount());
  uint64_t before = L->global->allocatedBytes;
  VmFreeAllStrings(L);
  // VmFreeAllStrings must give back exactly that total and leave no buckets at all.
  EXPECT_EQ(before - L->global->allocatedBytes, held);
  EXPECT_EQ(StringCount(), 0u);
  EXPECT_EQ(StringBuckets(), 0);
}

TEST_F(StringTable, ImpossibleLengthsRaiseOutOfMemoryWithoutReading) {
  const char one = 'x';
  // A length of 2^33 bytes from a one-byte source raises 1000 before anything is read or interned,
  // so the count stays at 24.
  EXPECT_EQ(Run([&] { VmInternString(L, &one, size_t(1) << 33); }), 1000);
  EXPECT_EQ(StringCount(), 24u);
}

}  // namespace
