// Loading chunks written by the ChunkBuilder: every field, both byte orders,
// any reader block size, truncation anywhere, and every refusal code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/tools/support/chunk_test_support.h"
#include "tools/chunk_builder.h"
#include "vm/chunk_loader.h"
#include "vm/gc.h"

namespace {

// A main function that uses most of the format: constants of every type, a
// loop label, a gosub, a closure over a register, locals, two nested levels.
void BuildRich(ChunkBuilder& b) {
  // The constants are added in order of first use, so the loader finds them at indexes 0 to 5 as
  // "print", 2.5, -0.0, nil, "a\0b" and the empty string, which ReadsEveryField checks one by one.
  ChunkFunction& m = b.main;
  m.source = "=rich";
  m.registerCount = 6;
  m.SetLine(1);
  m.EmitABx(OpGetGlobal, 0, m.StringConstant("print"));
  m.EmitABx(OpLoadConstant, 1, m.NumberConstant(2.5));
  // Negative zero goes in as its own constant, and the loader must keep its sign. ReadsEveryField
  // checks it with signbit, since -0.0 == 0.0 would pass for a plain zero too.
  m.EmitABC(OpAdd, 2, 1, m.RkNumber(-0.0));
  m.SetLine(2);
  m.EmitABx(OpLoadConstant, 3, m.NilConstant());
  // The length is given explicitly so that the embedded NUL and the trailing 'b' stay in the
  // constant instead of ending the string at 'a'.
  m.EmitABx(OpLoadConstant, 3, m.StringConstant(std::string("a\0b", 3)));
  m.EmitABx(OpLoadConstant, 3, m.StringConstant(""));
  ChunkLabel sub = m.NewLabel();
  m.EmitGosubTo(sub);

  // The nested function gets no source name, so the loaded prototype takes its parent's name
  // object, which ReadsEveryField compares by pointer.
  ChunkFunction& inner = m.AddFunction();
  inner.lineDefined = 3;
  inner.registerCount = 2;
  inner.SetLine(4);
  inner.AddUpvalueName("x");
  ChunkFunction& deepest = inner.AddFunction();
  deepest.source = "=deepest";
  deepest.lineDefined = 5;
  // With line info switched off, this function loads with a lineInfoCount of 0 even though it has
  // an instruction.
  deepest.writeLineInfo = false;
  deepest.EmitReturn();
  inner.EmitABC(OpGetUpvalue, 0, 0, 0);
  inner.EmitReturn(0, 2);
  m.SetLine(6);
  // The closure captures register 1 as its only upvalue, which gives the inner prototype the
  // upvalue count of 1 that its single upvalue name has to match.
  m.EmitClosure(4, 0, {ChunkCapture::Register(1)});
  m.EmitABC(OpCall, 0, 2, 1);
  m.EmitReturn();
  // Binding here makes the gosub target the OpMove, which ReadsEveryField finds at index 11. The
  // gosub sits at index 6, and 6 + 1 + offset = 11.
  m.Bind(sub);
  m.SetLine(7);
  m.EmitABC(OpMove, 5, 2, 0);
  m.EmitGosubReturn();
  // A named local covering pcs 1 to 9 and an unnamed one covering 2 to 3; the second loads with a
  // null name.
  m.AddLocal("x", 1, 9);
  m.AddLocal(std::nullopt, 2, 3);
}

// The chunk is rebuilt on every call, so the two byte orders can be compared as separate outputs
// of the same function.
std::vector<uint8_t> RichBytes(ChunkByteOrder order = ChunkByteOrder::Big) {
  ChunkBuilder b;
  BuildRich(b);
  return b.Bytes(order);
}

// The smallest valid chunk: a main function with a single return.
std::vector<uint8_t> MinimalBytes(ChunkByteOrder order = ChunkByteOrder::Big) {
  ChunkBuilder b;
  b.main.EmitReturn();
  return b.Bytes(order);
}

// A missing string shows as "(none)", so a null name never compares equal to any loaded text, not
// even the empty string.
std::string Text(const VmString* s) { return s == nullptr ? "(none)" : std::string(s->bytes(), s->length); }

using ChunkLoading = ChunkMachineTest;

TEST_F(ChunkLoading, ReadsEveryField) {
  // The top is saved so the test can check that a successful load pushes exactly one value.
  VmValue* top = L->top;
  ASSERT_EQ(Load(RichBytes()), 0);
  ASSERT_EQ(L->top, top + 1);
  VmClosure* c = VmValueClosure(L->top - 1);
  ASSERT_FALSE(c->isNative);
  EXPECT_EQ(c->upvalueCount, 0);
  // The loaded script closure shares the thread's globals rather than getting a table of its own.
  EXPECT_TRUE(VmRawEqualValues(&AsScript(c)->globals, &L->globals));

  VmProto* p = TopProto();
  EXPECT_EQ(Text(p->source), "=rich");
  // BuildRich sets no lineDefined on the main function, and it loads as 0.
  EXPECT_EQ(p->lineDefined, 0);
  EXPECT_EQ(p->registerCount, 6);
  ASSERT_EQ(p->constantCount, 6);
  EXPECT_EQ(Text(VmValueString(&p->constants[0])), "print");
  EXPECT_EQ(p->constants[1].n, 2.5);
  EXPECT_TRUE(std::signbit(p->constants[2].n));
  EXPECT_EQ(p->constants[3].tag, VM_TNIL);
  EXPECT_EQ(Text(VmValueString(&p->constants[4])), std::string("a\0b", 3));
  EXPECT_EQ(Text(VmValueString(&p->constants[5])), "");
  ASSERT_EQ(p->codeCount, 13);
  ASSERT_EQ(p->lineInfoCount, 13);
  EXPECT_EQ(p->lineInfo[0], 1);
  EXPECT_EQ(p->lineInfo[12], 7);
  EXPECT_EQ(GetOpcode(p->code[6]), OpJump);
  EXPECT_TRUE(IsGosubJump(p->code[6]));
  // The jump offset counts from the instruction after the jump, so the target is 6 + 1 + offset.
  EXPECT_EQ(6 + 1 + GetJumpOffset(p->code[6]), 11);
  ASSERT_EQ(p->localCount, 2);
  EXPECT_EQ(Text(p->locals[0].name), "x");
  EXPECT_EQ(p->locals[0].endPc, 9);
  EXPECT_EQ(p->locals[1].name, nullptr);

  ASSERT_EQ(p->nestedCount, 1);
  VmProto* inner = p->nested[0];
  EXPECT_EQ(inner->source, p->source);  // an absent name is the parent's
  EXPECT_EQ(inner->upvalueCount, 1);
  ASSERT_EQ(inner->upvalueNameCount, 1);
  EXPECT_EQ(Text(inner->upvalueNames[0]), "x");
  ASSERT_EQ(inner->nestedCount, 1);
  VmProto* deepest = inner->nested[0];
  EXPECT_EQ(Text(deepest->source), "=deepest");
  EXPECT_EQ(deepest->lineDefined, 5);
  EXPECT_EQ(deepest->lineInfoCount, 0);
}

TEST_F(ChunkLoading, ByteOrderTwinsLoadToTheSameFunctions) {
  ASSERT_EQ(Load(RichBytes(ChunkByteOrder::Big)), 0);
  std::string big = TopListing();
  ASSERT_EQ(Load(RichBytes(ChunkByteOrder::Little)), 0);
  EXPECT_EQ(TopListing(), big);
  // The two encodings really differ, so matching listings show that the decoding agrees, not that
  // the input was the same.
  EXPECT_NE(RichBytes(ChunkByteOrder::Big), RichBytes(ChunkByteOrder::Little));
  // Any non-zero order byte means little-endian.
  ChunkBuilder b;
  BuildRich(b);
  // Only zero selects big-endian order, so 0x7F paired with little-endian bytes must load the same
  // as the real little-endian chunk.
  b.header.byteOrderByte = 0x7F;
  ASSERT_EQ(Load(b.Bytes(ChunkByteOrder::Little)), 0);
  EXPECT_EQ(TopListing(), big);
  // This guards against two empty listings matching by accident.
  EXPECT_NE(big.find("OpGetGlobal"), std::string::npos);
}

TEST_F(ChunkLoading, ReaderBlockSizeDoesNotMatter) {
  std::vector<uint8_t> bytes = RichBytes();
  ASSERT_EQ(Load(bytes), 0);
  std::string whole = TopListing();
  // Sizes of 1, 3 and 5 split multi-byte fields and strings at many different offsets.
  for (size_t block : {1, 2, 3, 5, 8, 64}) {
    ASSERT_EQ(Load(bytes, block), 0) << block;
    EXPECT_EQ(TopListing(), whole) << block;
  }
}

TEST_F(ChunkLoading, OneByteBlocksCarryLongStrings) {
  ChunkBuilder b;
  std::string text(10000, 'q');
  // The NUL in the middle checks that the copy follows the length and not a terminator, across
  // 10000 one-byte blocks.
  text[5000] = '\0';
  b.main.EmitABx(OpLoadConstant, 0, b.main.StringConstant(text));
  b.main.EmitReturn();
  ASSERT_EQ(Load(b.Bytes(), 1), 0);
  EXPECT_EQ(Text(VmValueString(&TopProto()->constants[0])), text);
}

TEST_F(ChunkLoading, EveryStrictPrefixIsTruncated) {
  for (ChunkByteOrder order : {ChunkByteOrder::Big, ChunkByteOrder::Little}) {
    std::vector<uint8_t> bytes = RichBytes(order);
    // Every length from 0 up to one less than the full size is tried, in whole-buffer mode and in
    // one-byte blocks.
    for (size_t n = 0; n < bytes.size(); n++) {
      std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + ptrdiff_t(n));
      VmValue* top = L->top;
      ASSERT_EQ(Load(prefix), 1197) << n;
      ASSERT_EQ(Load(prefix, 1), 1197) << n;
      ASSERT_EQ(L->top, top) << "nothing is pushed on failure";
    }
    ASSERT_EQ(Load(bytes, 1), 0);
  }
  // The collector runs over whatever the failed loads left behind.
  VmCollectGarbage(L);  // the half-built prototypes are garbage
}

TEST_F(ChunkLoading, TruncationKnobCutsTheOutput) {
  ChunkBuilder b;
  b.main.EmitReturn();
  b.truncateAt = 30;
  EXPECT_EQ(b.Bytes().size(), 30u);
  EXPECT_EQ(Load(b.Bytes()), 1197);
}

TEST_F(ChunkLoading, EmptyChunkAndPlainText) {
  // Empty input counts as truncation, while text that does not start with the signature gets the
  // bad-signature code.
  EXPECT_EQ(Load({}), 1197);
  std::string text = "print(\"hello\")\n";
  EXPECT_EQ(Load(std::vector<uint8_t>(text.begin(), text.end())), 1203);
  // An input that matches the start of the signature but stops early is truncation; one that
  // differs within the signature's length is refused as a bad signature.
  EXPECT_EQ(Load({0x1B}), 1197);
  EXPECT_EQ(Load({0x1B, 'Z', 'V'}), 1197);
  EXPECT_EQ(Load({0x1B, 'Z', 'X'}), 1203);
}

TEST_F(ChunkLoading, ChangedSignatureBytes) {
  for (int i = 0; i < VM_CHUNK_SIGNATURE_SIZE; i++) {
    ChunkBuilder b;
    b.main.EmitReturn();
    // Flipping one bit in each signature byte in turn shows that every byte is compared.
    b.header.signature[i] ^= 0x20;
    EXPECT_EQ(Load(b.Bytes()), 1203) << i;
  }
}

TEST_F(ChunkLoading, ChangedSizeBytes) {
  for (int i = 0; i < VM_CHUNK_SIZE_BYTES; i++) {
    // Each size byte is moved down by one, up by one and up by four, and every change must be
    // refused with the same code.
    for (int delta : {-1, 1, 4}) {
      ChunkBuilder b;
      b.main.EmitReturn();
      b.header.sizes[i] = uint8_t(b.header.sizes[i] + delta);
      EXPECT_EQ(Load(b.Bytes()), 1198) << i << " " << delta;
    }
  }
  ChunkBuilder b;  // 8 bits for B, as a differently built machine would write
  b.main.EmitReturn();
  b.header.sizes[5] = 8;
  EXPECT_EQ(Load(b.Bytes(ChunkByteOrder::Little)), 1198);
}

TEST_F(ChunkLoading, TestNumber) {
  struct {
    double number;
    int32_t code;
  } cases[] = {
      {31415926.0, 0},
      {31415926.999, 0},
      {VmChunkTestNumber, 0},
      {31415927.0, 1204},
      {31415925.999, 1204},
      {-31415926.5, 1204},
      {3.1415926, 1204},
      {std::numeric_limits<double>::quiet_NaN(), 1204},
      {std::numeric_limits<double>::infinity(), 1204},
  };
  // Both 31415926.0 and 31415926.999 load, while 31415927.0, 31415925.999, a negative value, NaN
  // and infinity are refused. Each case is run in both byte orders.
  for (const auto& c : cases) {
    for (ChunkByteOrder order : {ChunkByteOrder::Big, ChunkByteOrder::Little}) {
      ChunkBuilder b;
      b.main.EmitReturn();
      b.header.testNumber = c.number;
      EXPECT_EQ(Load(b.Bytes(order)), c.code) << c.number;
    }
  }
}

TEST_F(ChunkLoading, StringLengthsZeroAndOne) {
  ChunkBuilder b;
  b.main.source = std::nullopt;  // length 0: no name, even for the main function
  b.main.EmitABx(OpLoadConstant, 0, b.main.StringConstant(""));  // length 1: the empty string
  b.main.EmitReturn();
  // The first local has length 0 and so loads with a null name; the second has length 1 and loads
  // as a real empty string.
  b.main.AddLocal(std::nullopt, 0, 1);
  b.main.AddLocal("", 0, 1);
  ChunkFunction& f = b.main.AddFunction();
  // An empty name on a nested function loads as an empty string of its own instead of falling back
  // to the parent's name.
  f.source = "";
  f.EmitReturn();
  ASSERT_EQ(Load(b.Bytes()), 0);
  VmProto* p = TopProto();
  EXPECT_EQ(p->source, nullptr);
  EXPECT_EQ(Text(VmValueString(&p->constants[0])), "");
  EXPECT_EQ(p->locals[0].name, nullptr);
  ASSERT_NE(p->locals[1].name, nullptr);
  EXPECT_EQ(p->locals[1].name->length, 0u);
  ASSERT_NE(p->nested[0]->source, nullptr);
  EXPECT_EQ(p->nested[0]->source->length, 0u);
}

TEST_F(ChunkLoading, LastStringByteIsDroppedWhateverItHolds) {
  std::vector<uint8_t> bytes = MinimalBytes();
  // Source name: length 3, "ab" and a last byte that is not NUL.
  std::vector<uint8_t> named(bytes.begin(), bytes.begin() + VM_CHUNK_HEADER_SIZE);
  // This is a big-endian length of 3 followed by three bytes; the last one is dropped unread,
  // whatever it holds.
  const uint8_t name[] = {0, 0, 0, 3, 'a', 'b', 'Z'};
  named.insert(named.end(), std::begin(name), std::end(name));
  // The four bytes skipped after the header are the original length field, which this name and its
  // length replace.
  named.insert(named.end(), bytes.begin() + VM_CHUNK_HEADER_SIZE + 4, bytes.end());
  ASSERT_EQ(Load(named), 0);
  EXPECT_EQ(Text(TopProto()->source), "ab");
}

TEST_F(ChunkLoading, UpvalueNameCountZeroWithUpvalues) {
  ChunkBuilder b;
  ChunkFunction& f = b.main.AddFunction();
  f.EmitABC(OpGetUpvalue, 0, 1, 0);
  f.EmitReturn(0, 2);
  b.main.registerCount = 3;
  // Two captures give the nested function two upvalues while it lists no names at all, and a name
  // count of 0 is accepted.
  b.main.EmitClosure(0, 0, {ChunkCapture::Register(1), ChunkCapture::Register(2)});
  b.main.EmitReturn();
  ASSERT_EQ(Load(b.Bytes()), 0);
  EXPECT_EQ(TopProto()->nested[0]->upvalueCount, 2);
  EXPECT_EQ(TopProto()->nested[0]->upvalueNameCount, 0);

  // One name for two upvalues is refused with 1200. Adding a second, absent name makes the counts
  // match, and that name loads as null.
  f.AddUpvalueName("a");  // neither 0 nor the upvalue count
  EXPECT_EQ(Load(b.Bytes()), 1200);
  f.AddUpvalueName(std::nullopt);
  ASSERT_EQ(Load(b.Bytes()), 0);
  EXPECT_EQ(TopProto()->nested[0]->upvalueNames[1], nullptr);
}

// The count fields, overridden one at a time.
enum class Count { LineInfo, Locals, UpvalueNames, Constants, Nested, Code };

// Each field overrides the count written in front of its section, so the section's real entries no
// longer match it.
void Override(ChunkFunction& f, Count which, int32_t value) {
  switch (which) {
    case Count::LineInfo: f.counts.lineInfo = value; break;
    case Count::Locals: f.counts.locals = value; break;
    case Count::UpvalueNames: f.counts.upvalueNames = value; break;
    case Count::Constants: f.counts.constants = value; break;
    case Count::Nested: f.counts.nested = value; break;
    case Count::Code: f.counts.code = value; break;
  }
}

void BuildCounted(ChunkBuilder& b) {
  ChunkFunction& m = b.main;
  m.EmitABx(OpLoadConstant, 0, m.NumberConstant(1));
  m.EmitReturn();
  m.AddLocal("a", 0, 2);
  // The nested function gives the Nested count real content to disagree with.
  m.AddFunction().EmitReturn();
}

TEST_F(ChunkLoading, NegativeCountsAreBadIntegers) {
  for (Count which : {Count::LineInfo, Count::Locals, Count::UpvalueNames, Count::Constants, Count::Nested,
                      Count::Code}) {
    // Both the smallest and the most negative value must be refused before they are used as sizes.
    for (int32_t value : {-1, std::numeric_limits<int32_t>::min()}) {
      ChunkBuilder b;
      BuildCounted(b);
      Override(b.main, which, value);
      EXPECT_EQ(Load(b.Bytes()), 1199) << int(which) << " " << value;
    }
  }
}

TEST_F(ChunkLoading, CountsBeyondTheInputAreRefusedBeforeAllocating) {
  for (Count which : {Count::LineInfo, Count::Locals, Count::Constants, Count::Nested, Count::Code}) {
    // Even a count of 100 asks for more entries than this short chunk holds. The allocation bound
    // below shows the count is checked against the remaining input, not met by allocating first.
    for (int32_t value : {std::numeric_limits<int32_t>::max(), 1 << 24, 100}) {
      for (size_t block : {0, 1}) {
        ChunkBuilder b;
        BuildCounted(b);
        Override(b.main, which, value);
        uint64_t before = L->global->allocatedBytes;
        EXPECT_EQ(Load(b.Bytes(), block), 1197) << int(which) << " " << value;
        EXPECT_LT(L->global->allocatedBytes - before, 64u * 1024) << int(which) << " " << value;
      }
    }
  }
}

TEST_F(ChunkLoading, HugeStringLengthIsTruncation) {
  std::vector<uint8_t> bytes = MinimalBytes();
  // A length of all 0xFF bytes claims about 4 GiB; it must be reported as truncation without that
  // much being allocated.
  for (int i = 0; i < 4; i++) bytes[VM_CHUNK_HEADER_SIZE + i] = 0xFF;  // source name length
  uint64_t before = L->global->allocatedBytes;
  EXPECT_EQ(Load(bytes), 1197);
  EXPECT_EQ(Load(bytes, 1), 1197);
  EXPECT_LT(L->global->allocatedBytes - before, 64u * 1024);
}

TEST_F(ChunkLoading, NegativeLineDefinedAndLocalPositions) {
  {
    ChunkBuilder b;
    b.main.EmitReturn();
    b.main.AddFunction().EmitReturn();
    b.main.nested[0]->lineDefined = -1;
    EXPECT_EQ(Load(b.Bytes()), 1199);
  }
  for (int field = 0; field < 2; field++) {
    ChunkBuilder b;
    b.main.EmitReturn();
    // In the first pass the start pc is -5, and in the second the end pc is -5.
    b.main.AddLocal("v", field == 0 ? -5 : 0, field == 1 ? -5 : 1);
    EXPECT_EQ(Load(b.Bytes()), 1199) << field;
  }
}

TEST_F(ChunkLoading, BadConstantTypes) {
  for (uint8_t type : {1, 2, 5, 6, 9, 255}) {
    ChunkBuilder b;
    b.main.RawConstant(type, {0, 0, 0, 0, 0, 0, 0, 0});
    b.main.EmitReturn();
    EXPECT_EQ(Load(b.Bytes()), 1201) << int(type);
  }
  // A string constant must hold a string: length 0 means none.
  ChunkBuilder b;
  // A default constant of string type is written with length 0, meaning no string, and is refused
  // like an unknown type.
  ChunkConstant absent;
  absent.type = VM_CHUNK_CONST_STRING;
  b.main.constants.push_back(absent);
  b.main.EmitReturn();
  EXPECT_EQ(Load(b.Bytes()), 1201);
}

TEST_F(ChunkLoading, CodeThatFailsTheVerifier) {
  ChunkBuilder b;
  b.main.EmitABC(OpMove, 0, 1, 0);  // no final return
  EXPECT_EQ(Load(b.Bytes()), 1202);

  ChunkBuilder nested;  // a nested function is verified too
  nested.main.EmitReturn();
  nested.main.AddFunction().EmitABC(OpMove, 7, 0, 0);
  nested.main.nested[0]->EmitReturn();
  EXPECT_EQ(Load(nested.Bytes()), 1202);

  ChunkBuilder empty;  // a function with no instructions
  EXPECT_EQ(Load(empty.Bytes()), 1202);
}

// A plain return whose A lies one past the last register is refused with
// 1202 whether it returns no values (B = 1) or the values to the top (B = 0);
// at the last register it loads; a gosub return (C = 1) loads with any A.
TEST_F(ChunkLoading, AReturnFromOnePastTheLastRegisterIsRefused) {
  struct Case {
    int a, b, c;
    int32_t code;
  };
  const Case cases[] = {
      {2, 1, 0, 1202}, {2, 0, 0, 1202}, {1, 1, 0, 0}, {1, 0, 0, 0}, {2, 1, 1, 0}, {2, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "OpReturn " << c.a << " " << c.b << " " << c.c);
    ChunkBuilder b;
    b.main.registerCount = 2;
    // Both registers are filled first, so only the return's A decides the outcome.
    b.main.EmitABC(OpLoadNil, 0, 1, 0);
    b.main.EmitABC(OpReturn, c.a, c.b, c.c);
    EXPECT_EQ(Load(b.Bytes()), c.code);
  }
}

TEST_F(ChunkLoading, MainFunctionWithUpvaluesIsRefused) {
  ChunkBuilder b;
  b.main.upvalueCount = 1;
  b.main.EmitABC(OpGetUpvalue, 0, 0, 0);
  b.main.EmitReturn();
  EXPECT_EQ(Load(b.Bytes()), 1202);
  b.main.upvalueCount = 0;
  // Once the upvalue count is back to 0 and the instruction no longer reads an upvalue, the same
  // chunk loads.
  b.main.code[0] = CreateABC(OpLoadNil, 0, 0, 0);
  EXPECT_EQ(Load(b.Bytes()), 0);
}

// The chain holds levels functions below the main one, and each of them has a single return.
void BuildNesting(ChunkBuilder& b, int levels) {
  ChunkFunction* f = &b.main;
  for (int i = 0; i < levels; i++) {
    f->EmitReturn();
    f = &f->AddFunction();
  }
  f->EmitReturn();
}

TEST_F(ChunkLoading, NestingDeeperThan200LevelsIsRefused) {
  ChunkBuilder ok;
  BuildNesting(ok, VM_CHUNK_MAX_NESTING);
  EXPECT_EQ(Load(ok.Bytes()), 0);
  ChunkBuilder deep;
  BuildNesting(deep, VM_CHUNK_MAX_NESTING + 1);
  EXPECT_EQ(Load(deep.Bytes()), 1202);
  ChunkBuilder deeper;
  BuildNesting(deeper, 1000);
  // At 1000 levels, read one byte at a time, the load still stops with the verifier's code.
  EXPECT_EQ(Load(deeper.Bytes(), 1), 1202);
}

TEST_F(ChunkLoading, LoadedFunctionsSurviveCollections) {
  ASSERT_EQ(Load(RichBytes()), 0);
  std::string before = TopListing();
  ASSERT_EQ(Load(RichBytes()), 0);
  // The first copy stays on the stack as a root, so it must come through both collections
  // unchanged.
  L->top--;  // drop the second copy
  VmCollectGarbage(L);
  VmCollectGarbage(L);
  EXPECT_EQ(TopListing(), before);
}

TEST_F(ChunkLoading, ReaderOfEmptyBlocksAndNullName) {
  struct EmptyBlock {
    // A non-null block of size 0 ends the input just as a null return does, and the load is
    // refused as truncated.
    static const char* Read(VmThread*, void*, size_t* size) {
      *size = 0;
      return "x";
    }
  };
  EXPECT_EQ(VmLoadChunk(L, EmptyBlock::Read, nullptr, nullptr), 1197);
  std::vector<uint8_t> bytes = MinimalBytes();
  ChunkBlockReader reader{&bytes, 4};
  // A null chunk name is accepted by a load that otherwise succeeds.
  EXPECT_EQ(VmLoadChunk(L, ReadChunkBlocks, &reader, nullptr), 0);
}

TEST_F(ChunkLoading, ReaderIsNotAskedAgainAfterItsEnd) {
  std::vector<uint8_t> bytes = MinimalBytes();
  bytes.pop_back();
  ChunkBlockReader reader{&bytes, 1};
  EXPECT_EQ(VmLoadChunk(L, ReadChunkBlocks, &reader, "=t"), 1197);
  // There is one call per byte, plus a single call that reports the end, and then no further
  // calls.
  EXPECT_EQ(reader.calls, int(bytes.size()) + 1);
}

}  // namespace
