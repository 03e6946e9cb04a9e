// The ChunkBuilder on its own: constants, labels, closures and the encoding.
#include "tools/chunk_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// Number, string and nil constants are shared: a repeated value returns its first index, and new
// values take the next index in order.
TEST(ChunkBuilder, ConstantsAreShared) {
  ChunkFunction f;
  EXPECT_EQ(f.NumberConstant(1), 0);
  EXPECT_EQ(f.StringConstant("a"), 1);
  EXPECT_EQ(f.NilConstant(), 2);
  EXPECT_EQ(f.NumberConstant(1), 0);
  EXPECT_EQ(f.StringConstant("a"), 1);
  EXPECT_EQ(f.NilConstant(), 2);
  // -0.0 and 0.0 get separate entries (3 and 4) although they compare equal with ==.
  EXPECT_EQ(f.NumberConstant(-0.0), 3);  // not the same number as 0
  EXPECT_EQ(f.NumberConstant(0.0), 4);
  // NaN is shared with itself although NaN != NaN. It takes index 5, and "a" with an embedded NUL
  // is a different string from "a", at 6.
  EXPECT_EQ(f.NumberConstant(NAN), f.NumberConstant(NAN));
  EXPECT_EQ(f.StringConstant(std::string("a\0", 2)), 6);
  // An RK operand is the constant index offset by VM_RK_CONSTANT: "a" is constant 1 and comes back
  // as 251, and nil, constant 2, comes back as 252.
  EXPECT_EQ(f.RkString("a"), 251);
  EXPECT_EQ(f.RkNil(), 252);
  EXPECT_EQ(f.RawConstant(9), 7);
  EXPECT_EQ(f.RawConstant(9), 8);  // raw constants are never shared
}

TEST(ChunkBuilder, RkOperandsStopAt511) {
  ChunkFunction f;
  // Filling every RK slot with the numbers 0, 1, ... leaves no RK operand for a new number.
  for (int i = 0; i <= VM_MAXARG_C - VM_RK_CONSTANT; i++) EXPECT_EQ(f.RkNumber(i), VM_RK_CONSTANT + i);
  EXPECT_THROW(f.RkNumber(1000), std::out_of_range);
  // Even after RkNumber refuses it, the number can still be stored as an ordinary constant at the
  // next index.
  EXPECT_EQ(f.NumberConstant(1000), VM_MAXARG_C - VM_RK_CONSTANT + 1);  // still a plain constant
}

// Each emitted instruction appends the line current at that moment, and EmitReturn returns its own
// index, 2.
TEST(ChunkBuilder, EveryInstructionRecordsTheCurrentLine) {
  ChunkFunction f;
  f.SetLine(3);
  f.EmitABC(OpMove, 0, 1, 0);
  f.EmitABx(OpLoadConstant, 0, 0);
  f.SetLine(9);
  EXPECT_EQ(f.EmitReturn(), 2);
  EXPECT_EQ(f.lineInfo, (std::vector<int32_t>{3, 3, 9}));
  EXPECT_EQ(f.CurrentLine(), 9);
}

// Jump offsets count from the instruction after the jump, so the target is pc + 1 + offset. Here
// move is at 0, the jumps are at 1, 2 and 3, and end is bound at 4. The backward jump's offset is
// 0 - 4 = -4. The two forward jumps stay pending fixups until Bind.
TEST(ChunkBuilder, JumpsReachTheirLabels) {
  ChunkFunction f;
  ChunkLabel top = f.Here();
  f.EmitABC(OpMove, 0, 1, 0);
  ChunkLabel end = f.NewLabel();
  int forward = f.EmitJumpTo(end);
  int gosub = f.EmitGosubTo(end);
  EXPECT_EQ(f.PendingFixups(), 2);
  int back = f.EmitJumpTo(top);
  f.Bind(end);
  EXPECT_EQ(f.PendingFixups(), 0);
  f.EmitReturn();
  EXPECT_EQ(f.LabelPosition(end), 4);
  EXPECT_EQ(forward + 1 + GetJumpOffset(f.code[forward]), 4);
  EXPECT_EQ(gosub + 1 + GetJumpOffset(f.code[gosub]), 4);
  EXPECT_TRUE(IsGosubJump(f.code[gosub]));
  EXPECT_FALSE(IsGosubJump(f.code[forward]));
  EXPECT_EQ(back + 1 + GetJumpOffset(f.code[back]), 0);
}

TEST(ChunkBuilder, LoopInstructionsReachTheirLabels) {
  ChunkFunction f;
  ChunkLabel body = f.NewLabel();
  ChunkLabel test = f.NewLabel();
  // Layout: prep is at 0, body is bound at 1 with the move, test at 2, the jump at 3, and
  // OpForLoop at 4, whose offset is 1 - 5 = -4.
  int prep = f.EmitAsBxTo(OpTableForPrep, 0, test);
  f.Bind(body);
  f.EmitABC(OpMove, 0, 1, 0);
  f.Bind(test);
  f.EmitABC(OpTableForLoop, 0, 0, 1);
  f.EmitJumpTo(body);
  int loop = f.EmitAsBxTo(OpForLoop, 0, body);
  EXPECT_EQ(prep + 1 + GetArgSBx(f.code[prep]), 2);
  EXPECT_EQ(loop + 1 + GetArgSBx(f.code[loop]), 1);
  // Only loop opcodes may take a label as their signed operand, so OpMove is refused.
  EXPECT_THROW(f.EmitAsBxTo(OpMove, 0, body), std::invalid_argument);
}

TEST(ChunkBuilder, LabelMistakesAreReported) {
  ChunkFunction f;
  ChunkLabel l = f.NewLabel();
  f.EmitJumpTo(l);
  std::vector<uint8_t> out;
  // Writing while a jump still waits for its label is an error, as are binding twice and asking
  // for a label never created.
  EXPECT_THROW(f.Write(out, ChunkByteOrder::Big), std::logic_error);
  f.Bind(l);
  EXPECT_THROW(f.Bind(l), std::logic_error);
  EXPECT_THROW(f.LabelPosition(ChunkLabel{}), std::invalid_argument);
}

TEST(ChunkBuilder, ClosuresEmitTheirCaptures) {
  ChunkFunction f;
  f.AddFunction();
  ChunkFunction& g = f.AddFunction();
  // A closure is followed by one pseudo-instruction per capture: OpMove for a register,
  // OpGetUpvalue for an upvalue. The target function's upvalueCount is set to the capture count.
  int at = f.EmitClosure(3, 1, {ChunkCapture::Register(2), ChunkCapture::Upvalue(0)});
  EXPECT_EQ(g.upvalueCount, 2);
  ASSERT_EQ(f.code.size(), 3u);
  EXPECT_EQ(f.code[at], CreateABx(OpClosure, 3, 1));
  EXPECT_EQ(f.code[at + 1], CreateABC(OpMove, 0, 2, 0));
  EXPECT_EQ(f.code[at + 2], CreateABC(OpGetUpvalue, 0, 0, 0));
  // Only functions 0 and 1 exist, so index 2 is out of range.
  EXPECT_THROW(f.EmitClosure(0, 2, {}), std::out_of_range);
}

TEST(ChunkBuilder, HeaderBytesInBothOrders) {
  ChunkBuilder b;
  b.main.EmitReturn();
  std::vector<uint8_t> big = b.Bytes(ChunkByteOrder::Big);
  std::vector<uint8_t> little = b.Bytes(ChunkByteOrder::Little);
  // This is the 21-byte header in big order.
  const uint8_t bigHeader[] = {0x1B, 'Z', 'V', 'B', 0, 4, 4, 4, 6, 8, 9, 9, 8,
                               0x41, 0x7D, 0xF5, 0xE7, 0x68, 0x93, 0x09, 0xB6};
  ASSERT_GE(big.size(), sizeof bigHeader);
  EXPECT_EQ(std::vector<uint8_t>(big.begin(), big.begin() + 21), std::vector<uint8_t>(bigHeader, bigHeader + 21));
  EXPECT_EQ(little[4], 1);
  // The little header differs in its byte-order byte (1) and in the last eight bytes, which come
  // out reversed.
  for (int i = 0; i < 8; i++) EXPECT_EQ(little[13 + i], big[20 - i]);
  EXPECT_EQ(big.size(), little.size());
}

TEST(ChunkBuilder, FunctionEncoding) {
  ChunkBuilder b;
  b.main.source = "=s";
  b.main.lineDefined = 0x01020304;
  b.main.upvalueCount = 0;
  b.main.paramCount = 2;
  b.main.isVararg = 1;
  b.main.registerCount = 7;
  b.main.SetLine(5);
  b.main.EmitReturn();
  std::vector<uint8_t> out = b.Bytes(ChunkByteOrder::Big);
  // After the header, lengths and counts are 4-byte big-endian numbers, and the source string's
  // length includes its terminating NUL ("=s" is 3).
  const uint8_t expected[] = {
      0, 0, 0, 3, '=', 's', 0,           // source
      1, 2, 3, 4,                        // line defined
      0, 2, 1, 7,                        // upvalues, parameters, vararg, registers
      0, 0, 0, 1, 0, 0, 0, 5,            // line info
      0, 0, 0, 0,                        // locals
      0, 0, 0, 0,                        // upvalue names
      0, 0, 0, 0,                        // constants
      0, 0, 0, 0,                        // nested functions
      0, 0, 0, 1, 0x00, 0x00, 0x80, 0x22  // code: OpReturn 0 1 0
  };
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 21, out.end()), std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST(ChunkBuilder, CountOverridesAndBrokenHeaders) {
  ChunkBuilder b;
  b.main.EmitReturn();
  // The override changes only the written count, to 5, while the one real instruction is still
  // written. The broken header fields are copied out verbatim.
  b.main.counts.code = 5;
  b.header.signature[1] = 'Q';
  b.header.sizes[0] = 8;
  b.header.byteOrderByte = 9;
  std::vector<uint8_t> out = b.Bytes(ChunkByteOrder::Big);
  EXPECT_EQ(out[1], 'Q');
  EXPECT_EQ(out[4], 9);
  EXPECT_EQ(out[5], 8);
  // The final instruction takes 4 bytes and its count the 4 before it, so the count starts 8 from
  // the end and its low byte is at +3 in big order.
  size_t codeCount = out.size() - 8;
  EXPECT_EQ(out[codeCount + 3], 5);
}

}  // namespace
