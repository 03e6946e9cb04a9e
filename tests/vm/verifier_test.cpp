// The verifier over small prototypes built in memory: one table row per rule.
#include "vm/verifier.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "vm/opcodes.h"

namespace {

// Short wrappers over the opcode encoders, so each table row fits on one line. Jump's flag selects
// a plain jump, a gosub jump (VM_GOSUB_FLAG) or another flag value.
VmInstruction ABC(int op, int a, int b, int c) { return CreateABC(op, a, b, c); }
VmInstruction ABx(int op, int a, int bx) { return CreateABx(op, a, bx); }
VmInstruction AsBx(int op, int a, int sbx) { return CreateAsBx(op, a, sbx); }
VmInstruction Jump(int offset, int flag = 0) { return CreateJump(offset, flag); }
// OpReturn 0 1 0 returns nothing. Most rows end with it because a prototype whose last instruction
// is not a return is refused. It also needs at least one register, since a plain return's A is
// checked as a register.
const VmInstruction RET = CreateABC(OpReturn, 0, 1, 0);
// Constant 0 as a register-or-constant operand. Rows pass it in B or C, and it only resolves when
// the row's constant letters supply at least one constant.
const int K0 = ConstantOperand(0);

// A prototype in memory; the verifier reads only its arrays and counts.
struct TestProto {
  // p holds raw pointers into these vectors and into fakeString, so they carry the prototype's
  // storage for as long as p is verified.
  std::vector<VmInstruction> code;
  std::vector<VmValue> constants;
  std::vector<int32_t> lines;
  // Storage for the nested prototypes. Only their upvalueCount is set, which is all the closure
  // rows vary.
  std::vector<VmProto> nestedProtos;
  // Pointers to nestedProtos in the array-of-pointers form that VmProto::nested takes.
  std::vector<VmProto*> nested;
  // Gives string constants an object to point at without building a real string. The rows only
  // tell strings apart from numbers and nil by type.
  VmString fakeString{};
  // Value-initialised, so every field not assigned below stays zero.
  VmProto p{};

  // constants: one letter each, n number, s string, z nil. nestedUpvalues:
  // the upvalue count of each nested prototype. lineInfo -1: one per instruction.
  TestProto(int registers, std::vector<VmInstruction> code_, const std::string& kinds = "", int upvalues = 0,
            std::vector<int> nestedUpvalues = {}, int lineInfo = -1)
      : code(std::move(code_)) {
    // Each letter adds one constant, in order: 'n' is the number 1, 's' is a string, and any other
    // letter is nil. For example, "nn" gives two number constants at indices 0 and 1.
    for (char kind : kinds) {
      VmValue v;
      if (kind == 'n')
        VmSetNumber(&v, 1);
      else if (kind == 's')
        VmSetObject(&v, VM_TSTRING, &fakeString);
      else
        VmSetNil(&v);
      constants.push_back(v);
    }
    // Sized once before any address is taken, so the pointers pushed into nested stay valid.
    nestedProtos.resize(nestedUpvalues.size());
    for (size_t i = 0; i < nestedUpvalues.size(); i++) {
      nestedProtos[i].upvalueCount = uint8_t(nestedUpvalues[i]);
      nested.push_back(&nestedProtos[i]);
    }
    lines.assign(lineInfo < 0 ? code.size() : size_t(lineInfo), 1);
    // Each pointer and its count come from the same vector, so they always agree.
    p.code = code.data();
    p.codeCount = int32_t(code.size());
    p.constants = constants.data();
    p.constantCount = int32_t(constants.size());
    p.lineInfo = lines.data();
    p.lineInfoCount = int32_t(lines.size());
    p.nested = nested.data();
    p.nestedCount = int32_t(nested.size());
    // Narrowed to the 8-bit field. 251 still fits, so the "251 registers" row reaches the
    // verifier's own limit: 250 passes and 251 is refused.
    p.registerCount = uint8_t(registers);
    p.upvalueCount = uint8_t(upvalues);
  }
};

// One table row. ok is the expected verdict, and the remaining fields feed TestProto's
// constructor, repeating its defaults.
struct Case {
  const char* name;
  bool ok;
  int registers;
  std::vector<VmInstruction> code;
  std::string constants = "";
  int upvalues = 0;
  std::vector<int> nestedUpvalues = {};
  int lineInfo = -1;
};

// A jump's target is its position + 1 + offset. Jump(-2) at 1 reaches 0, Jump(-3) at 1 reaches -1,
// and Jump(1) at 0 reaches 2, the code count; only the first passes. An operand of 250 or more
// names constant operand−250. With one constant, C 250 is constant 0 and passes, while 251 names a
// missing constant 1. C 249 with 10 registers is an out-of-range register. In OpTableForLoop, A 0
// with C 2 reaches register 7 of 8 and passes, while C 3 reaches 8 and is refused.
const Case kCases[] = {
    // Prototype checks.
    {"just a return", true, 2, {RET}},
    {"no instructions", false, 2, {}},
    {"last instruction not a return", false, 2, {ABC(OpMove, 0, 1, 0)}},
    {"250 registers", true, 250, {RET}},
    {"251 registers", false, 251, {RET}},
    // A plain return's A must be a register, even when it returns nothing.
    {"no registers, empty return", false, 0, {RET}},
    {"one register, empty return", true, 1, {RET}},
    {"no line info", true, 2, {ABC(OpMove, 0, 1, 0), RET}, "", 0, {}, 0},
    {"3 lines for 4 instructions", false, 2,
     {ABC(OpMove, 0, 1, 0), ABC(OpMove, 1, 0, 0), ABC(OpMove, 0, 1, 0), RET}, "", 0, {}, 3},
    // A must be a register.
    {"A below the register count", true, 2, {ABC(OpMove, 1, 0, 0), RET}},
    {"A at the register count", false, 2, {ABC(OpMove, 2, 0, 0), RET}},
    // B register, B and C register-or-constant, Bx constant.
    {"OpMove B outside", false, 2, {ABC(OpMove, 0, 2, 0), RET}},
    {"OpLoadNil B outside", false, 2, {ABC(OpLoadNil, 0, 2, 0), RET}},
    {"OpGetTable C 249 with 10 registers", false, 10, {ABC(OpGetTable, 0, 1, 249), RET}, "n"},
    {"OpGetTable C 250 with one constant", true, 10, {ABC(OpGetTable, 0, 1, 250), RET}, "n"},
    {"OpGetTable C 251 with one constant", false, 10, {ABC(OpGetTable, 0, 1, 251), RET}, "n"},
    {"OpSetTable B constant", true, 2, {ABC(OpSetTable, 0, K0, 1), RET}, "s"},
    {"OpSetTable B register outside", false, 2, {ABC(OpSetTable, 0, 5, 1), RET}},
    {"OpAdd B constant missing", false, 2, {ABC(OpAdd, 0, K0, 1), RET}},
    {"OpLoadConstant Bx inside", true, 2, {ABx(OpLoadConstant, 0, 0), RET}, "z"},
    {"OpLoadConstant Bx outside", false, 2, {ABx(OpLoadConstant, 0, 1), RET}, "z"},
    // Tests must be followed by a jump.
    {"OpEqual before the final return", false, 2, {ABC(OpEqual, 0, 0, 1), RET}},
    {"OpEqual followed by a jump", true, 2, {ABC(OpEqual, 0, 0, 1), Jump(0), RET}},
    {"OpLess followed by a move", false, 2, {ABC(OpLess, 0, 0, 1), ABC(OpMove, 0, 1, 0), RET}},
    {"OpTest followed by a jump", true, 2, {ABC(OpTest, 0, 1, 0), Jump(0), RET}},
    {"OpTest B outside", false, 2, {ABC(OpTest, 0, 2, 0), Jump(0), RET}},
    // OpLoadBoolean's skip stays inside the code.
    {"OpLoadBoolean skip inside", true, 2, {ABC(OpLoadBoolean, 0, 1, 1), ABC(OpLoadBoolean, 0, 0, 0), RET}},
    {"OpLoadBoolean skip outside", false, 2, {ABC(OpLoadBoolean, 0, 1, 1), RET}},
    // Upvalues.
    {"OpGetUpvalue inside", true, 2, {ABC(OpGetUpvalue, 0, 1, 0), RET}, "", 2},
    {"OpGetUpvalue outside", false, 2, {ABC(OpGetUpvalue, 0, 2, 0), RET}, "", 2},
    {"OpSetUpvalue without upvalues", false, 2, {ABC(OpSetUpvalue, 0, 0, 0), RET}},
    // Globals are named by strings.
    {"OpGetGlobal string", true, 2, {ABx(OpGetGlobal, 0, 0), RET}, "s"},
    {"OpGetGlobal number", false, 2, {ABx(OpGetGlobal, 0, 0), RET}, "n"},
    {"OpSetGlobal nil", false, 2, {ABx(OpSetGlobal, 0, 0), RET}, "z"},
    {"OpSetGlobal missing", false, 2, {ABx(OpSetGlobal, 0, 1), RET}, "s"},
    // Concatenation ranges.
    {"OpConcat B below C", true, 4, {ABC(OpConcat, 0, 1, 3), RET}},
    {"OpConcat B equal to C", false, 4, {ABC(OpConcat, 0, 2, 2), RET}},
    {"OpConcat C a constant", false, 4, {ABC(OpConcat, 0, 1, K0), RET}, "s"},
    {"OpConcat C outside", false, 4, {ABC(OpConcat, 0, 1, 4), RET}},
    // Jumps.
    {"OpJump forward inside", true, 2, {Jump(1), ABC(OpMove, 0, 1, 0), RET}},
    {"OpJump to the final return", true, 2, {Jump(0), RET}},
    {"OpJump backward to 0", true, 2, {ABC(OpMove, 0, 1, 0), Jump(-2), RET}},
    {"OpJump before position 0", false, 2, {ABC(OpMove, 0, 1, 0), Jump(-3), RET}},
    {"OpJump at the code count", false, 2, {Jump(1), RET}},
    {"gosub jump inside", true, 2, {Jump(0, VM_GOSUB_FLAG), RET}},
    {"gosub jump outside", false, 2, {Jump(5, VM_GOSUB_FLAG), RET}},
    {"jump with flag 3", true, 2, {Jump(0, 3), RET}},
    // Calls.
    {"OpCall arguments inside", true, 3, {ABC(OpCall, 0, 3, 1), RET}},
    {"OpCall arguments outside", false, 3, {ABC(OpCall, 0, 4, 1), RET}},
    {"OpCall results inside", true, 3, {ABC(OpCall, 0, 1, 4), RET}},
    {"OpCall results outside", false, 3, {ABC(OpCall, 0, 1, 5), RET}},
    {"OpCall all results then a move", false, 3, {ABC(OpCall, 0, 1, 0), ABC(OpMove, 0, 1, 0), RET}},
    {"OpCall all results then a call", true, 3, {ABC(OpCall, 1, 1, 0), ABC(OpCall, 0, 0, 1), RET}},
    {"OpCall all results then a call with B", false, 3, {ABC(OpCall, 1, 1, 0), ABC(OpCall, 0, 2, 1), RET}},
    {"OpCall all results then a tail call", true, 3, {ABC(OpCall, 1, 1, 0), ABC(OpTailCall, 0, 0, 0), ABC(OpReturn, 0, 0, 0)}},
    {"OpCall all results then a return", true, 3, {ABC(OpCall, 0, 1, 0), ABC(OpReturn, 0, 0, 0)}},
    {"OpCall all results then OpSetListOpen", true, 3, {ABC(OpCall, 1, 1, 0), ABx(OpSetListOpen, 0, 0), RET}},
    // Where the follower's first register lies is not examined (the
    // interpreter counts an argument list starting above the top as empty).
    {"open call followed by a call above it", true, 4, {ABC(OpCall, 1, 1, 0), ABC(OpCall, 2, 0, 1), RET}},
    {"open call followed by a call at its A", true, 4, {ABC(OpCall, 1, 1, 0), ABC(OpCall, 1, 0, 1), RET}},
    {"open call followed by a tail call above it", true, 4,
     {ABC(OpCall, 0, 1, 0), ABC(OpTailCall, 3, 0, 0), ABC(OpReturn, 3, 0, 0)}},
    {"open call followed by a return above it", true, 4, {ABC(OpCall, 1, 1, 0), ABC(OpReturn, 2, 0, 0)}},
    {"open call followed by a gosub return", true, 4, {ABC(OpCall, 1, 1, 0), ABC(OpReturn, 3, 0, 1), RET}},
    {"open call followed by a return with C 2", false, 4, {ABC(OpCall, 1, 1, 0), ABC(OpReturn, 1, 0, 2), RET}},
    {"open call followed by OpSetListOpen above it", true, 4,
     {ABC(OpCall, 1, 1, 0), ABx(OpSetListOpen, 1, 0), RET}},
    {"open call followed by a call outside the registers", false, 4,
     {ABC(OpCall, 1, 1, 0), ABC(OpCall, 4, 0, 1), RET}},
    {"open call followed by a return to the top from outside", false, 4,
     {ABC(OpCall, 1, 1, 0), ABC(OpReturn, 5, 0, 0)}},
    {"OpTailCall arguments outside", false, 2, {ABC(OpTailCall, 1, 2, 0), ABC(OpReturn, 1, 0, 0)}},
    // Returns.
    {"OpReturn values inside", true, 3, {ABC(OpReturn, 1, 3, 0)}},
    {"OpReturn values outside", false, 3, {ABC(OpReturn, 1, 4, 0)}},
    {"gosub return with any A and B", true, 2, {ABC(OpReturn, 200, 77, 1), RET}},
    {"final gosub return with any A and B", true, 2, {ABC(OpReturn, 255, 511, 1)}},
    {"OpReturn with C 2", false, 2, {ABC(OpReturn, 0, 1, 2), RET}},
    {"final OpReturn with C 2", false, 2, {ABC(OpReturn, 0, 1, 2)}},
    {"final OpReturn A far outside", false, 2, {ABC(OpReturn, 5, 1, 0)}},
    {"final OpReturn to the top A outside", false, 2, {ABC(OpReturn, 9, 0, 0)}},
    // A of a plain return (C = 0) with no values or values to the top: the
    // last register passes, one past it is refused, final or not.
    {"final OpReturn no values A last register", true, 2, {ABC(OpReturn, 1, 1, 0)}},
    {"final OpReturn no values A one past", false, 2, {ABC(OpReturn, 2, 1, 0)}},
    {"final OpReturn to the top A last register", true, 2, {ABC(OpReturn, 1, 0, 0)}},
    {"final OpReturn to the top A one past", false, 2, {ABC(OpReturn, 2, 0, 0)}},
    {"OpReturn no values A one past", false, 2, {ABC(OpReturn, 2, 1, 0), RET}},
    {"OpReturn to the top A one past", false, 2, {ABC(OpReturn, 2, 0, 0), RET}},
    {"OpReturn one value A last register", true, 2, {ABC(OpReturn, 1, 2, 0), RET}},
    {"OpReturn one value A one past", false, 2, {ABC(OpReturn, 2, 2, 0), RET}},
    {"final gosub return A one past", true, 2, {ABC(OpReturn, 2, 0, 1)}},
    {"gosub return A one past with B 1", true, 2, {ABC(OpReturn, 2, 1, 1), RET}},
    // Numeric and generic for loops.
    {"OpForLoop inside", true, 3, {ABC(OpMove, 0, 1, 0), AsBx(OpForLoop, 0, -2), RET}},
    {"OpForLoop A+2 outside", false, 3, {ABC(OpMove, 0, 1, 0), AsBx(OpForLoop, 1, -2), RET}},
    {"OpForLoop target before 0", false, 3, {ABC(OpMove, 0, 1, 0), AsBx(OpForLoop, 0, -3), RET}},
    {"OpForLoop target at the code count", false, 3, {AsBx(OpForLoop, 0, 1), RET}},
    {"OpTableForPrep inside", true, 2, {AsBx(OpTableForPrep, 0, 0), RET}},
    {"OpTableForPrep A+1 outside", false, 2, {AsBx(OpTableForPrep, 1, 0), RET}},
    {"OpTableForPrep target outside", false, 2, {AsBx(OpTableForPrep, 0, 1), RET}},
    {"OpTableForLoop inside", true, 8, {ABC(OpTableForLoop, 0, 0, 2), Jump(-2), RET}},
    {"OpTableForLoop A+C+5 outside", false, 8, {ABC(OpTableForLoop, 0, 0, 3), Jump(-2), RET}},
    {"OpTableForLoop without a jump", false, 8, {ABC(OpTableForLoop, 0, 0, 1), RET}},
    // Lists.
    {"OpSetList inside", true, 4, {ABx(OpSetList, 0, 2), RET}},
    {"OpSetList outside", false, 4, {ABx(OpSetList, 0, 3), RET}},
    {"OpSetList batch base ignored", true, 4, {ABx(OpSetList, 0, 32 + 2), RET}},
    {"OpSetListOpen A inside", true, 4, {ABx(OpSetListOpen, 3, 99), RET}},
    // Closures and their pseudo-instructions.
    {"OpClosure with captures", true, 3,
     {ABx(OpClosure, 0, 0), ABC(OpMove, 0, 1, 0), ABC(OpGetUpvalue, 0, 0, 0), RET}, "", 1, {2}},
    {"OpClosure without nested function", false, 3, {ABx(OpClosure, 0, 0), RET}},
    {"OpClosure Bx outside", false, 3, {ABx(OpClosure, 0, 1), RET}, "", 0, {0}},
    {"OpClosure captures past the code", false, 3, {ABx(OpClosure, 0, 0), ABC(OpMove, 0, 1, 0)}, "", 0, {2}},
    {"OpClosure capture by a wrong opcode", false, 3,
     {ABx(OpClosure, 0, 0), ABC(OpLoadNil, 0, 1, 0), RET}, "", 0, {1}},
    {"OpClosure capture of a missing upvalue", false, 3,
     {ABx(OpClosure, 0, 0), ABC(OpGetUpvalue, 0, 0, 0), RET}, "", 0, {1}},
    // Methods.
    {"OpSelf inside", true, 3, {ABC(OpSelf, 1, 0, K0), RET}, "s"},
    {"OpSelf A+1 outside", false, 3, {ABC(OpSelf, 2, 0, K0), RET}, "s"},
    // Opcodes 43 to 63: only A is examined.
    {"opcode 43", true, 2, {ABC(43, 1, 511, 511), RET}},
    {"opcode 63", true, 2, {ABC(63, 0, 400, 300), RET}},
    {"opcode 50 A outside", false, 2, {ABC(50, 2, 0, 0), RET}},
};

// Lets gtest print a failing row by its name instead of as the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Parameterised fixture: one test instance per kCases row.
class VerifierCases : public testing::TestWithParam<Case> {};

TEST_P(VerifierCases, AcceptsOrRefuses) {
  const Case& c = GetParam();
  // Built fresh for each row from the row's own fields.
  TestProto t(c.registers, c.code, c.constants, c.upvalues, c.nestedUpvalues, c.lineInfo);
  // VerifyCode returns nonzero when it accepts, so any nonzero value counts as accepted.
  EXPECT_EQ(VerifyCode(&t.p) != 0, c.ok) << c.name;
}

// Turns each row name into a test name. gtest allows only letters, digits and underscores, so "250
// registers" becomes "250_registers". gtest requires the mapped names to stay unique.
INSTANTIATE_TEST_SUITE_P(Rules, VerifierCases, testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // The unsigned char cast keeps std::isalnum defined for bytes above 127.
  for (const char* s = info.param.name; *s; s++) name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
  return name;
});

// VmSymbolicExecute(proto, position, register) returns the last instruction before position that
// writes the register. When nothing does, it returns the final instruction, as the last check
// shows.
TEST(SymbolicExecute, FindsTheLastWriterOfARegister) {
  TestProto t(3, {ABx(OpLoadConstant, 0, 0), ABC(OpMove, 1, 0, 0), ABC(OpLoadNil, 0, 2, 0), RET}, "n");
  // Register 1 at position 2: only the OpMove at 1 has written it.
  EXPECT_EQ(VmSymbolicExecute(&t.p, 2, 1), t.code[1]);
  // Register 0 at position 2: the OpMove only reads it, so the load at 0 is its writer.
  EXPECT_EQ(VmSymbolicExecute(&t.p, 2, 0), t.code[0]);
  EXPECT_EQ(VmSymbolicExecute(&t.p, 3, 2), t.code[2]);  // OpLoadNil covers A to B
  EXPECT_EQ(VmSymbolicExecute(&t.p, 1, 1), RET);        // nothing before position 1 wrote it
}

TEST(SymbolicExecute, FollowsForwardJumpsWhenWatching) {
  // Layout: 0 loads r0, 1 jumps by 1 to position 3, 2 loads r0 again, and 3 moves r0 into r1.
  TestProto t(2, {ABx(OpLoadConstant, 0, 0), Jump(1), ABx(OpLoadConstant, 0, 1), ABC(OpMove, 1, 0, 0), RET}, "nn");
  EXPECT_EQ(VmSymbolicExecute(&t.p, 3, 0), t.code[0]);  // position 2 is jumped over
  // The same code passes the full verifier, so the jump target and both constants are in range.
  EXPECT_NE(VerifyCode(&t.p), 0);
}

TEST(SymbolicExecute, CallsWriteEveryRegisterFromA) {
  // OpCall 1 1 2 has C 2, yet r3 counts as written by it below, because a call is treated as
  // writing every register from A upward.
  TestProto t(4, {ABC(OpMove, 3, 0, 0), ABC(OpCall, 1, 1, 2), ABC(OpSelf, 0, 2, 2), RET});
  EXPECT_EQ(VmSymbolicExecute(&t.p, 2, 3), t.code[1]);
  // r0 lies below the call's A and nothing before position 2 writes it, so the final return comes
  // back.
  EXPECT_EQ(VmSymbolicExecute(&t.p, 2, 0), RET);
  EXPECT_EQ(VmSymbolicExecute(&t.p, 3, 1), t.code[2]);  // OpSelf writes A and A+1
}

TEST(SymbolicExecute, FullCheckReturnsTheFinalReturn) {
  // An open call (C 0) followed by a return to the top, a pair the verifier accepts.
  TestProto t(3, {ABC(OpCall, 0, 1, 0), ABC(OpReturn, 0, 0, 0)});
  // With VM_NO_REGISTER no register is watched and the whole code is checked; the final
  // instruction comes back when it passes.
  EXPECT_EQ(VmSymbolicExecute(&t.p, 2, VM_NO_REGISTER), t.code[1]);
}

TEST(SymbolicExecute, RefusesPositionsOutsideTheCode) {
  TestProto t(2, {RET});
  // Position 2 (past a one-instruction code) and position -1 both give 0 instead of an
  // instruction.
  EXPECT_EQ(VmSymbolicExecute(&t.p, 2, 0), 0u);
  EXPECT_EQ(VmSymbolicExecute(&t.p, -1, 0), 0u);
}

}  // namespace
