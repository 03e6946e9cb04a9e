// Instruction fields, builders and the operand-mode table.
#include "vm/opcodes.h"

#include <gtest/gtest.h>

#include <cstring>

// The expected fields are the ones the builder test below makes from the same arguments, so
// decoding and encoding are checked against one fixed set of words.
TEST(Opcodes, DecodesTheDocumentedInstructionWords) {
  VmInstruction getGlobal = 0x00000145u;
  EXPECT_EQ(GetOpcode(getGlobal), OpGetGlobal);
  EXPECT_EQ(GetArgA(getGlobal), 0);
  EXPECT_EQ(GetArgBx(getGlobal), 5);

  VmInstruction add = 0x01013E8Bu;
  EXPECT_EQ(GetOpcode(add), OpAdd);
  EXPECT_EQ(GetArgA(add), 1);
  EXPECT_EQ(GetArgB(add), 2);
  EXPECT_EQ(GetArgC(add), 250);
  EXPECT_TRUE(IsConstantOperand(GetArgC(add)));
  // C of 250 is how constant 0 is written: the builder test makes this word from
  // ConstantOperand(0), and ConstantIndexOf takes it back to 0.
  EXPECT_EQ(ConstantIndexOf(GetArgC(add)), 0);

  VmInstruction skip3 = 0x2000009Bu;
  EXPECT_EQ(GetOpcode(skip3), OpJump);
  EXPECT_EQ(GetJumpOffset(skip3), 3);
  EXPECT_FALSE(IsGosubJump(skip3));

  VmInstruction gosub = 0x9FFFFFDBu;
  EXPECT_EQ(GetOpcode(gosub), OpJump);
  EXPECT_EQ(GetJumpOffset(gosub), 0);
  EXPECT_EQ(GetGosubFlag(gosub), 2);
  EXPECT_TRUE(IsGosubJump(gosub));
}

TEST(Opcodes, BuildsTheDocumentedInstructionWords) {
  EXPECT_EQ(CreateABx(OpGetGlobal, 0, 5), 0x00000145u);
  EXPECT_EQ(CreateABC(OpAdd, 1, 2, ConstantOperand(0)), 0x01013E8Bu);
  EXPECT_EQ(CreateJump(3), 0x2000009Bu);
  EXPECT_EQ(CreateJump(0, VM_GOSUB_FLAG), 0x9FFFFFDBu);
}

TEST(Opcodes, FieldsRoundTripAtTheirLimits) {
  // Every field is at its largest value, 255 for A and 511 for B and C, so a field that spilled
  // into its neighbour would show.
  VmInstruction i = CreateABC(OpSelf, 255, 511, 511);
  EXPECT_EQ(GetOpcode(i), OpSelf);
  EXPECT_EQ(GetArgA(i), 255);
  EXPECT_EQ(GetArgB(i), 511);
  EXPECT_EQ(GetArgC(i), 511);

  EXPECT_EQ(GetArgSBx(CreateAsBx(OpForLoop, 3, -VM_MAXARG_SBX)), -VM_MAXARG_SBX);
  EXPECT_EQ(GetArgSBx(CreateAsBx(OpForLoop, 3, VM_MAXARG_BX - VM_MAXARG_SBX)), VM_MAXARG_BX - VM_MAXARG_SBX);
  EXPECT_EQ(GetArgBx(CreateABx(OpClosure, 7, VM_MAXARG_BX)), VM_MAXARG_BX);

  // Jump offsets are stored with a bias, so the lowest is -VM_JUMP_BIAS and the highest is
  // VM_MAXARG_JUMP - VM_JUMP_BIAS, and each is read back exactly.
  VmInstruction far = CreateJump(-VM_JUMP_BIAS, 3);
  EXPECT_EQ(GetJumpOffset(far), -VM_JUMP_BIAS);
  EXPECT_EQ(GetGosubFlag(far), 3);
  EXPECT_FALSE(IsGosubJump(far));  // only flag 2 makes a gosub
  EXPECT_EQ(GetJumpOffset(CreateJump(VM_MAXARG_JUMP - VM_JUMP_BIAS)), VM_MAXARG_JUMP - VM_JUMP_BIAS);
}

TEST(Opcodes, SettersChangeOneFieldOnly) {
  VmInstruction i = CreateABC(OpGetTable, 1, 2, 3);
  // The setters return a new word and leave their argument alone, so each result is assigned back
  // to i.
  i = SetArgB(i, 300);
  EXPECT_EQ(GetArgA(i), 1);
  EXPECT_EQ(GetArgB(i), 300);
  EXPECT_EQ(GetArgC(i), 3);
  i = SetOpcode(i, OpSelf);
  EXPECT_EQ(GetOpcode(i), OpSelf);
  EXPECT_EQ(GetArgB(i), 300);
  VmInstruction j = SetJumpOffset(CreateJump(5, 2), -4);
  EXPECT_EQ(GetJumpOffset(j), -4);
  EXPECT_EQ(GetGosubFlag(j), 2);
  VmInstruction k = SetArgSBx(CreateAsBx(OpTableForPrep, 9, 1), -20);
  EXPECT_EQ(GetArgSBx(k), -20);
  EXPECT_EQ(GetArgA(k), 9);
}

TEST(Opcodes, ModeTableHasTheDocumentedBytes) {
  const uint8_t expected[VM_OPCODE_COUNT] = {
      0x24, 0x61, 0x20, 0x24, 0x20, 0x61, 0x34, 0x41, 0x00, 0x18, 0x20,  // 0-10
      0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38,  // 11-22
      0x24, 0x24, 0x24, 0x34, 0x03, 0x98, 0x98, 0x98, 0xa4,  // 23-31
      0x00, 0x00, 0x00, 0x02, 0x80, 0x02, 0x01, 0x01, 0x00, 0x21, 0x34};  // 32-42
  for (int op = 0; op < VM_OPCODE_COUNT; op++) EXPECT_EQ(VmOpcodeModes[op], expected[op]) << VmOpcodeName(op);
  // Numbers from VM_OPCODE_COUNT up to VM_OPCODE_LIMIT are checked only through VmOpcodeMode,
  // which must give 0 for them.
  for (int op = VM_OPCODE_COUNT; op < VM_OPCODE_LIMIT; op++) EXPECT_EQ(VmOpcodeMode(op), 0) << op;
}

TEST(Opcodes, NamesFollowTheOpcodeNumbers) {
  EXPECT_STREQ(VmOpcodeName(OpMove), "OpMove");
  EXPECT_STREQ(VmOpcodeName(OpLoadConstant), "OpLoadConstant");
  EXPECT_STREQ(VmOpcodeName(OpIntDivide), "OpIntDivide");
  EXPECT_STREQ(VmOpcodeName(OpJump), "OpJump");
  EXPECT_STREQ(VmOpcodeName(OpTableForPrep), "OpTableForPrep");
  EXPECT_STREQ(VmOpcodeName(OpSelf), "OpSelf");
  EXPECT_EQ(OpSelf, 42);
  // OpSelf, 42, is the last opcode with a name, so 43 is the first without one.
  EXPECT_EQ(VmOpcodeName(43), nullptr);
  EXPECT_EQ(VmOpcodeName(63), nullptr);
  for (int op = 0; op < VM_OPCODE_COUNT; op++) EXPECT_EQ(std::strncmp(VmOpcodeName(op), "Op", 2), 0);
}

TEST(Opcodes, NewTableArraySizeCoversEveryOperand) {
  EXPECT_EQ(NewTableArraySize(0), 0u);
  EXPECT_EQ(NewTableArraySize(5), 5u);
  // The expected sizes read the low three bits as a count shifted left by the bits above them: (3
  // << 3) | 6 gives 6 << 3, or 48, and 511, the largest operand, gives 7 << 63.
  EXPECT_EQ(NewTableArraySize((3 << 3) | 6), 6u << 3);
  EXPECT_EQ(NewTableArraySize(511), uint64_t(7) << 63);
}
