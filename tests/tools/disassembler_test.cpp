// The disassembler's listing of a loaded chunk.
#include "tools/disassembler.h"

#include <gtest/gtest.h>

#include "tests/tools/support/chunk_test_support.h"
#include "tools/chunk_builder.h"

namespace {

using Disassembler = ChunkMachineTest;

// Instructions are numbered 0 GetGlobal, 1 Add, 2 the gosub jump, 3 Closure, 4 the unknown opcode,
// 5 Return, and 6 GosubReturn, where sub is bound. That gives the "instructions 7" and "to 6" in
// the listing.
TEST_F(Disassembler, ListsFunctionsConstantsAndInstructions) {
  ChunkBuilder b;
  ChunkFunction& m = b.main;
  m.source = "=demo";
  m.registerCount = 3;
  m.SetLine(1);
  m.EmitABx(OpGetGlobal, 0, m.StringConstant("print"));
  m.EmitABC(OpAdd, 1, 1, m.RkNumber(1.5));
  ChunkLabel sub = m.NewLabel();
  m.EmitGosubTo(sub);
  m.AddFunction().EmitReturn();
  m.EmitClosure(2, 0, {});
  // Opcode 50 has no name, so the listing shows it as Op50 and marks it skipped.
  m.Emit(CreateABC(50, 0, 0, 0));
  m.EmitReturn();
  m.Bind(sub);
  m.EmitGosubReturn();
  // The local n covers pcs 0 to 3.
  m.AddLocal("n", 0, 3);
  ASSERT_EQ(Load(b.Bytes()), 0);
  std::string listing = TopListing();
  for (const char* expected : {
           "function \"=demo\" line 0",
           "registers 3, constants 2, functions 1, instructions 7",
           "K0 = \"print\"",
           "K1 = 1.5",
           "local 0 \"n\" 0..3",
           "   0 [1] OpGetGlobal     0 0 ; \"print\"",
           "OpAdd           1 1 251 ; R1 K1=1.5",
           "   2 [1] OpJump          3 ; to 6 gosub",
           "OpClosure       2 0 ; function 0",
           "Op50             A=0 (skipped)",
           "OpReturn        0 0 1 ; gosub return",
           "function 0 of \"=demo\" line 0:",
       }) {
    EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
  }
}

TEST_F(Disassembler, QuotesUnprintableBytes) {
  ChunkBuilder b;
  b.main.EmitABx(OpLoadConstant, 0, b.main.StringConstant(std::string("a\"\n\0", 4)));
  b.main.EmitReturn();
  ASSERT_EQ(Load(b.Bytes()), 0);
  // The quote is backslash-escaped, while the newline and NUL appear as three-digit decimal
  // escapes, \010 and \000.
  EXPECT_NE(TopListing().find("K0 = \"a\\\"\\010\\000\""), std::string::npos) << TopListing();
}

}  // namespace
