// The test compiler zvc: what it emits for the key constructs, that the
// loader's verifier accepts it, and the errors it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tools/support/zvc_machine.h"
#include "tools/zvc/zvc.h"
#include "vm/aux.h"

namespace {

// Compile resets out each time, so a test uses one result before compiling the next. Besides the
// written chunk, the rebuilt code is loaded in little order, so both byte orders pass the loader's
// checks.
class ZvcCompile : public ZvcMachine {
 protected:
  // Compiles source as "test" (which must compile) and checks that the
  // chunk loads in both byte orders.
  const ChunkFunction& Compile(const std::string& source) {
    std::string error;
    out = ZvcOutput{};
    EXPECT_EQ(CompileScript(source, "@test", options, &out, &error), 0) << error;
    if (!out.code) {
      // When nothing was produced, the failure is already recorded, and a static empty function
      // keeps the reference valid.
      static ChunkFunction empty;
      return empty;
    }
    EXPECT_EQ(Load(out.chunk), 0) << source;
    EXPECT_EQ(Load(out.code->Bytes(ChunkByteOrder::Little)), 0) << source;
    return out.code->main;
  }

  // The error text of a source that must not compile.
  std::string ErrorOf(const std::string& source) {
    std::string error;
    // A separate output leaves out as the last successful compile left it.
    ZvcOutput failed;
    EXPECT_NE(CompileScript(source, "@test", options, &failed, &error), 0) << source;
    return error;
  }

  ZvcOptions options;
  ZvcOutput out;
};

// Positions of the instructions with this opcode.
std::vector<int> Find(const ChunkFunction& f, int op) {
  // Only this function's own code is scanned, not nested functions.
  std::vector<int> at;
  for (size_t i = 0; i < f.code.size(); i++) {
    if (GetOpcode(f.code[i]) == op) at.push_back(int(i));
  }
  return at;
}

TEST_F(ZvcCompile, EveryConstructLoadsWithLineInfoForEveryInstruction) {
  const char* const sources[] = {
      "local a, b = 1, 2 x = a + b * 3 // 2 % 5 ^ 2 - -a",
      "x = (1 << 4) >> 2 | 3 & 5 ~ 6 y = ~x z = not x w = 'a' .. 'b' .. 1",
      "if x then y = 1 elseif z then y = 2 else y = 3 end",
      "while x do if y then break end end repeat x = x - 1 until x <= 0",
      "for i = 10, 1, -1 do x = i end for k, v in next, t do x = v end",
      "local function f(a, ...) return a, arg.n, arg[0] end return f(1, 2, 3)",
      "function t.a.b:m(x) return self, x end t.a.b:m(1) t.a.b.m(t, 2)",
      "local u = 1 function f() return function() u = u + 1 return u end end",
      "a, b, c = f() t[1], t[2] = 3, 4 local x, y = 1",
      "t = {1, 2; 3, x = 4, ['y'] = 5, [6] = 7, f(), g()}",
      "x = #center x = #TITLE",
      "gosub s ::s:: x = 1 return gosub ::t:: return",
      "x = a == b, a ~= b, a < b, a <= b, a > b, a >= b, a and b, a or b",
      "f{1, 2} f'text' f[[long string]] s:m'x'",
      "do local a = 1 local function g() return a end end return",
  };
  // Registered as CENTER and Title while the sources write #center and #TITLE, so they resolve
  // only if lookup ignores case.
  AddNumberConstant(&options.constants, "CENTER", -100000);
  AddStringConstant(&options.constants, "Title", "A title");
  for (const char* s : sources) {
    const ChunkFunction& f = Compile(s);
    EXPECT_EQ(f.lineInfo.size(), f.code.size()) << s;
    // Every source is a single line, so each entry must be 1.
    for (int32_t line : f.lineInfo) EXPECT_EQ(line, 1) << s;
    for (const auto& nested : f.nested) EXPECT_EQ(nested->lineInfo.size(), nested->code.size()) << s;
  }
}

TEST_F(ZvcCompile, LocalsTakeTheFirstRegistersAndTemporariesFollow) {
  const ChunkFunction& f = Compile("local a, b, c = 1, 2, 3\nd = a + b * c");
  ASSERT_GE(f.code.size(), 6u);
  EXPECT_EQ(f.code[0], CreateABx(OpLoadConstant, 0, 0));
  EXPECT_EQ(f.code[2], CreateABx(OpLoadConstant, 2, 2));
  EXPECT_EQ(f.code[3], CreateABC(OpMultiply, 3, 1, 2));
  EXPECT_EQ(f.code[4], CreateABC(OpAdd, 3, 0, 3));
  EXPECT_EQ(GetOpcode(f.code[5]), OpSetGlobal);
  EXPECT_EQ(f.registerCount, 4);
  ASSERT_EQ(f.locals.size(), 3u);
  EXPECT_EQ(*f.locals[0].name, "a");
  EXPECT_EQ(f.locals[0].startPc, 3);
  EXPECT_EQ(f.lineInfo[3], 2);
}

TEST_F(ZvcCompile, ConstantsAreRegisterOrConstantOperands) {
  const ChunkFunction& f = Compile("x = y + 2");
  ASSERT_EQ(Find(f, OpAdd).size(), 1u);
  VmInstruction add = f.code[size_t(Find(f, OpAdd)[0])];
  // The literal 2 is used as a constant operand in C, with no load into a register.
  EXPECT_TRUE(IsConstantOperand(GetArgC(add)));
  EXPECT_EQ(f.constants[size_t(ConstantIndexOf(GetArgC(add)))].number, 2);
}

TEST_F(ZvcCompile, ConstructorStoresListItemsFromIndexZero) {
  const ChunkFunction& f = Compile("t = {10, 20, 30}");
  ASSERT_EQ(Find(f, OpSetList).size(), 1u);
  VmInstruction set = f.code[size_t(Find(f, OpSetList)[0])];
  // Bx is the index of the last item stored, counting from 0: three items give 2.
  EXPECT_EQ(GetArgBx(set), 2);  // three values from index 0
  EXPECT_EQ(GetOpcode(f.code[0]), OpNewTable);

  std::string items;
  for (int i = 0; i < 40; i++) items += std::to_string(i) + ",";
  const ChunkFunction& g = Compile("t = {" + items + "}");
  std::vector<int> sets = Find(g, OpSetList);
  ASSERT_EQ(sets.size(), 2u);
  // Items are flushed in batches of 32: 40 items give Bx 31 for items 0 to 31, then 39 for items
  // 32 to 39.
  EXPECT_EQ(GetArgBx(g.code[size_t(sets[0])]), 31);      // 32 values from 0
  EXPECT_EQ(GetArgBx(g.code[size_t(sets[1])]), 32 + 7);  // 8 values from 32

  const ChunkFunction& h = Compile("t = {1, f()}");
  ASSERT_EQ(Find(h, OpSetListOpen).size(), 1u);
  // A trailing call takes the open form: Bx counts the fixed items before it (one, so 1), and the
  // call's C of 0 keeps all its results.
  EXPECT_EQ(GetArgBx(h.code[size_t(Find(h, OpSetListOpen)[0])]), 1);
  EXPECT_EQ(GetArgC(h.code[size_t(Find(h, OpCall)[0])]), 0);  // all results
}

TEST_F(ZvcCompile, VarargFunctionGetsTheArgTable) {
  const ChunkFunction& f = Compile("function f(a, b, ...) return arg end");
  ASSERT_EQ(f.nested.size(), 1u);
  const ChunkFunction& g = *f.nested[0];
  EXPECT_EQ(g.isVararg, 1);
  EXPECT_EQ(g.paramCount, 2);
  ASSERT_EQ(g.locals.size(), 3u);
  EXPECT_EQ(*g.locals[2].name, "arg");
  // a and b take registers 0 and 1, so arg is local 2 in register 2. Nested functions carry no
  // source of their own, unlike main's "@test".
  EXPECT_EQ(g.code[0], CreateABC(OpReturn, 2, 2, 0));  // arg is register 2
  EXPECT_FALSE(g.source.has_value());
  EXPECT_EQ(g.lineDefined, 1);
  EXPECT_EQ(*f.source, "@test");
}

TEST_F(ZvcCompile, ClosuresCaptureRegistersAndUpvalues) {
  const ChunkFunction& f = Compile("local a local b function f() return function() return a, b end end");
  const ChunkFunction& outer = *f.nested[0];
  const ChunkFunction& inner = *outer.nested[0];
  // outer never names a or b itself, but needs both as upvalues to pass them on to inner.
  EXPECT_EQ(outer.upvalueCount, 2);
  EXPECT_EQ(inner.upvalueCount, 2);
  std::vector<int> closures = Find(f, OpClosure);
  ASSERT_EQ(closures.size(), 1u);
  // In the main chunk a and b are registers 0 and 1, so they are captured with OpMove.
  EXPECT_EQ(f.code[size_t(closures[0]) + 1], CreateABC(OpMove, 0, 0, 0));
  EXPECT_EQ(f.code[size_t(closures[0]) + 2], CreateABC(OpMove, 0, 1, 0));
  std::vector<int> innerClosure = Find(outer, OpClosure);
  ASSERT_EQ(innerClosure.size(), 1u);
  // One level down the same variables are outer's upvalues, captured with OpGetUpvalue.
  EXPECT_EQ(outer.code[size_t(innerClosure[0]) + 1], CreateABC(OpGetUpvalue, 0, 0, 0));
  EXPECT_EQ(*inner.upvalueNames[1], "b");
}

TEST_F(ZvcCompile, CapturedBlockLocalIsClosedAtTheEndOfTheBlock) {
  const ChunkFunction& f = Compile("while x do local v = 1 g = function() return v end end");
  std::vector<int> closes = Find(f, OpClose);
  ASSERT_EQ(closes.size(), 1u);
  // v lives in register 0 inside the loop body, which is closed before the jump back, at the end
  // of each pass.
  EXPECT_EQ(GetArgA(f.code[size_t(closes[0])]), 0);
  EXPECT_EQ(GetOpcode(f.code[size_t(closes[0]) + 1]), OpJump);  // then back to the condition
}

TEST_F(ZvcCompile, ComparisonsAreTestsFollowedByJumps) {
  const ChunkFunction& f = Compile("if a < 1 then x = 1 end");
  std::vector<int> tests = Find(f, OpLess);
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(GetOpcode(f.code[size_t(tests[0]) + 1]), OpJump);
  // The jump skips the then-part: it lands on the final return.
  int target = tests[0] + 2 + GetJumpOffset(f.code[size_t(tests[0]) + 1]);
  EXPECT_EQ(target, int(f.code.size()) - 1);
}

TEST_F(ZvcCompile, LoopsUseTheirLoopInstructions) {
  const ChunkFunction& f = Compile("for i = 1, 3 do x = i end");
  std::vector<int> loops = Find(f, OpForLoop);
  ASSERT_EQ(loops.size(), 1u);
  VmInstruction loop = f.code[size_t(loops[0])];
  EXPECT_EQ(GetArgA(loop), 0);
  // OpForLoop's A is the index register 0, and it jumps back to the instruction just before it.
  EXPECT_EQ(loops[0] + 1 + GetArgSBx(loop), loops[0] - 1);  // back to the body
  // Before entry the step in register 2 is subtracted from the index in register 0, so the first
  // loop step restores the start value.
  EXPECT_EQ(f.code[3], CreateABC(OpSubtract, 0, 0, 2));     // the first step adds it back

  const ChunkFunction& g = Compile("for k, v in t do x = v end");
  std::vector<int> preps = Find(g, OpTableForPrep);
  std::vector<int> steps = Find(g, OpTableForLoop);
  ASSERT_EQ(preps.size(), 1u);
  ASSERT_EQ(steps.size(), 1u);
  // The prep jumps straight to the step instruction, which runs the generator before the body.
  EXPECT_EQ(preps[0] + 1 + GetArgSBx(g.code[size_t(preps[0])]), steps[0]);
  // C is the variable count minus one.
  EXPECT_EQ(GetArgC(g.code[size_t(steps[0])]), 1);  // two variables
  EXPECT_GE(g.registerCount, 0 + 1 + 6);             // the generator's call uses up to A + C + 5
}

TEST_F(ZvcCompile, GosubJumpsToItsLabelWithTheGosubFlag) {
  const ChunkFunction& f = Compile("x = 1\ngosub Sub\nx = 2\n::SUB::\ny = 3\nreturn gosub\n::other::");
  ASSERT_EQ(out.labels.size(), 2u);
  EXPECT_EQ(out.labels[0].name, "sub");
  EXPECT_EQ(out.labels[1].name, "other");
  EXPECT_EQ(FormatLabelTable(out.labels),
            "sub " + std::to_string(out.labels[0].index) + "\nother " + std::to_string(out.labels[1].index) + "\n");
  int gosub = -1;
  for (int pc : Find(f, OpJump)) {
    if (IsGosubJump(f.code[size_t(pc)])) gosub = pc;
  }
  ASSERT_GE(gosub, 0);
  EXPECT_EQ(f.lineInfo[size_t(gosub)], 2);
  EXPECT_EQ(gosub + 1 + GetJumpOffset(f.code[size_t(gosub)]), out.labels[0].index);
  EXPECT_EQ(f.lineInfo[size_t(out.labels[0].index)], 5);
  std::vector<int> returns = Find(f, OpReturn);
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_EQ(f.code[size_t(returns[0])], CreateABC(OpReturn, 0, 0, 1));
  EXPECT_EQ(out.labels[1].index, returns[1]);  // the last label stands on the final return
}

// The code after a label keeps its temporaries above the registers in use
// where it is jumped to from.
TEST_F(ZvcCompile, LabelCodeStartsAboveTheRegistersInUseAtItsGosubs) {
  // The numeric for keeps at least its index, limit and step in registers 0 to 2 during the gosub,
  // so the label's table goes to register 3 or above.
  const ChunkFunction& f = Compile("for i = 1, 3 do gosub s end\nreturn\n::s::\nt = {}\nreturn gosub");
  ASSERT_EQ(out.labels.size(), 1u);
  VmInstruction first = f.code[size_t(out.labels[0].index)];
  EXPECT_EQ(GetOpcode(first), OpNewTable);
  EXPECT_GE(GetArgA(first), 3);

  // A call of a waiting command may jump to any label.
  const ChunkFunction& g = Compile("for i = 1, 3 do WaitEvent() end\nreturn\n::onclick::\nt = {}\nreturn gosub");
  VmInstruction handler = g.code[size_t(out.labels[0].index)];
  EXPECT_EQ(GetOpcode(handler), OpNewTable);
  EXPECT_GE(GetArgA(handler), 3);

  // Without loops around the jump nothing moves.
  const ChunkFunction& h = Compile("gosub s\nreturn\n::s::\nt = {}\nreturn gosub");
  EXPECT_EQ(GetArgA(h.code[size_t(out.labels[0].index)]), 0);
}

TEST_F(ZvcCompile, NamesAreCaseInsensitive) {
  // Keywords, locals and global names are all folded to lower case, so only the lowercase forms
  // appear among the constants.
  const ChunkFunction& f = Compile("LOCAL Abc = 1 IF aBC == 1 THEN Result = ABC END Print(Result)");
  ASSERT_FALSE(f.locals.empty());
  EXPECT_EQ(*f.locals[0].name, "abc");
  bool sawResult = false, sawPrint = false;
  for (const ChunkConstant& k : f.constants) {
    if (k.text && *k.text == "result") sawResult = true;
    if (k.text && *k.text == "print") sawPrint = true;
    EXPECT_FALSE(k.text && (*k.text == "Result" || *k.text == "Print"));
  }
  EXPECT_TRUE(sawResult);
  EXPECT_TRUE(sawPrint);
}

// End is a command: "end" right before "(" calls it in any case; with a
// blank between them the keyword closes its block.
TEST_F(ZvcCompile, EndRightBeforeAParenthesisCallsTheCommand) {
  // End( with no blank is always a call of the global "end", even inside an if or while block, so
  // each source makes exactly one call.
  for (const char* source : {"End()", "END(1)", "if x then end() end", "while x do End() end"}) {
    const ChunkFunction& f = Compile(source);
    bool sawEnd = false;
    for (const ChunkConstant& k : f.constants)
      if (k.text && *k.text == "end") sawEnd = true;
    EXPECT_TRUE(sawEnd) << source;
    EXPECT_EQ(Find(f, OpCall).size(), 1u) << source;
  }
  // Here the blank lets end close the if, and "(f)()" is then a separate call statement.
  const ChunkFunction& f = Compile("if x then y = 1 end (f)()");
  EXPECT_EQ(Find(f, OpCall).size(), 1u);
}

TEST_F(ZvcCompile, StringsKeepTheirCaseAndEscapes) {
  const ChunkFunction& f = Compile("x = 'A\\tB\\65\\\\' y = [[Line\nTwo]]");
  std::vector<std::string> texts;
  for (const ChunkConstant& k : f.constants) {
    if (k.text) texts.push_back(*k.text);
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "A\tBA\\"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Line\nTwo"), texts.end());
}

TEST_F(ZvcCompile, NumbersInEveryForm) {
  // Hex is written with 0x or $, with exponent and leading-dot forms too. 0xFFFFFFFF stays the
  // positive 4294967295.
  const ChunkFunction& f = Compile("a = 0x1F b = $ff c = 1.5e2 d = .5 e = 0xFFFFFFFF");
  std::vector<double> numbers;
  for (const ChunkConstant& k : f.constants) {
    if (k.type == VM_CHUNK_CONST_NUMBER) numbers.push_back(k.number);
  }
  EXPECT_EQ(numbers, (std::vector<double>{31, 255, 150, 0.5, 4294967295.0}));
}

TEST_F(ZvcCompile, ScriptConstantsAreResolvedAtCompileTime) {
  AddNumberConstant(&options.constants, "CENTER", -100000);
  AddStringConstant(&options.constants, "Name", "Zorvane");
  const ChunkFunction& f = Compile("x = #center y = #NAME");
  // code[0] loads x's value and code[1] stores it, so code[2] loads y's, each Bx indexing the
  // constant pool.
  EXPECT_EQ(f.constants[size_t(GetArgBx(f.code[0]))].number, -100000);
  EXPECT_EQ(*f.constants[size_t(GetArgBx(f.code[2]))].text, "Zorvane");
}

TEST_F(ZvcCompile, ErrorsNameFileLineAndCause) {
  struct Case {
    std::string source;
    const char* error;
  };
  const Case cases[] = {
      {"x = = 1", "test:1: unexpected symbol near '='"},
      {"x = 1\ny = (2", "test:2: ')' expected near '<eof>'"},
      {"if x then\ny = 1\n", "test:3: 'end' expected (to close 'if' at line 1) near '<eof>'"},
      {"x = 'abc", "test:1: unfinished string"},
      {"x = '\\q'", "test:1: invalid escape sequence in string"},
      {"x = 0x", "test:1: malformed number"},
      {"x = 1e", "test:1: malformed number"},
      {"x = 3a", "test:1: malformed number"},
      {"x = @", "test:1: unexpected character '@'"},
      {std::string("x = 1 ") + '\0', "test:1: unexpected character (code 0)"},
      {"x = #nosuch", "test:1: unknown constant near '#nosuch'"},
      {"function f(...) return ... end", "test:1: '...' is no value here: the extra arguments are in the "
                                         "table 'arg' near '...'"},
      {"break", "test:1: no loop to break near '<eof>'"},
      {"\ngosub nowhere", "test:2: unknown label 'nowhere'"},
      {"::a::\n::A::", "test:2: label 'a' already defined at line 1"},
      {"function f()\n::a::\nend", "test:2: labels are only allowed at the top level of the main chunk"},
      {"if x then ::a:: end", "test:1: labels are only allowed at the top level of the main chunk"},
      {"function f() gosub a end ::a::", "test:1: gosub is only allowed in the main chunk"},
      {"function f() return gosub end", "test:1: 'return gosub' is only allowed in the main chunk"},
      {"return 1\nx = 2", "test:2: '<eof>' expected near 'x'"},
      {"goto x", "test:1: '=' expected near 'x'"},
      {"f\n(g)", "test:2: ambiguous syntax (function call x new statement) near '('"},
      {"x = {", "test:1: unexpected symbol near '<eof>'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.source), c.error) << c.source;
}

TEST_F(ZvcCompile, UnsafeGosubsAreRefused) {
  // The label's code writes x, whose register holds the loop's index here.
  EXPECT_EQ(ErrorOf("for i = 1, 2 do gosub s end\nlocal x = 0\n::s::\nx = x + 1\nreturn gosub"),
            "test:1: gosub 's': the code of label 's' (line 3) uses local 'x', whose register holds another "
            "value here; declare 'x' before this line or use a global");
  // A gosub inside the label's own code, with a loop active, cannot be placed.
  EXPECT_EQ(ErrorOf("::s::\nfor i = 1, 2 do\ngosub s\nend"),
            "test:3: gosub 's' runs inside the code of label 's' (line 1) while local or loop variables of "
            "that code are active, so the subroutine would overwrite them; end the label's code with "
            "'return gosub' before this line");
  // Locals declared before the label are shared as they are.
  Compile("local x = 0\nfor i = 1, 2 do gosub s end\nreturn\n::s::\nx = x + 1\nreturn gosub");
}

TEST_F(ZvcCompile, LimitsAreErrors) {
  std::string locals = "local a0";
  // 201 locals in one statement go past the limit.
  for (int i = 1; i < 201; i++) locals += ", a" + std::to_string(i);
  EXPECT_EQ(ErrorOf(locals), "test:1: too many local variables");

  // 300 nested parentheses exceed the nesting depth.
  std::string deep = "x = " + std::string(300, '(') + "1" + std::string(300, ')');
  EXPECT_EQ(ErrorOf(deep), "test:1: chunk has too many syntax levels");

  std::string wide = "f(";
  // 300 arguments need more than 250 registers.
  for (int i = 0; i < 300; i++) wide += std::string(i ? "," : "") + "1";
  wide += ")";
  EXPECT_EQ(ErrorOf(wide), "test:1: function or expression too complex (more than 250 registers)");
}

TEST(ZvcConstants, LibraryTablesAsTheRegistryHoldsThem) {
  // A null name ends each list, and a null text makes the entry a number. Names are stored folded
  // to lower case, so the later "center" replaces CENTER with 5 and the table holds three entries.
  const zvConstantEntry entries[] = {
      {"CENTER", nullptr, -100000}, {"MODE_READ", nullptr, 1005}, {"Greeting", "Hello", 0}, {nullptr, nullptr, 0}};
  const zvConstantEntry later[] = {{"center", nullptr, 5}, {nullptr, nullptr, 0}};
  ZvcConstantTable table;
  AddConstantEntries(&table, entries);
  AddConstantEntries(&table, later);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table["center"].number, 5);
  EXPECT_FALSE(table["center"].isString);
  EXPECT_EQ(table["mode_read"].number, 1005);
  EXPECT_TRUE(table["greeting"].isString);
  EXPECT_EQ(table["greeting"].text, "Hello");
}

TEST(ZvcConstants, ConstantsFileLines) {
  ZvcConstantTable table;
  std::string error;
  // Lines starting with ';' and blank lines are skipped. A '#' before a name and blanks around the
  // parts are allowed, strings are quoted, and $ marks hex.
  ASSERT_EQ(ParseConstantsText("; comment\nCENTER = -100000\n\n#Red=0xFF0000\n NAME = \"a b\" \nHEX=$10\n",
                               "c.txt", &table, &error),
            0)
      << error;
  EXPECT_EQ(table["center"].number, -100000);
  EXPECT_EQ(table["red"].number, 0xFF0000);
  EXPECT_TRUE(table["name"].isString);
  EXPECT_EQ(table["name"].text, "a b");
  EXPECT_EQ(table["hex"].number, 16);

  const char* const bad[][2] = {
      {"A = 1\nB", "c.txt:2: '=' expected"},
      {"= 1", "c.txt:1: constant name expected"},
      {"A B = 1", "c.txt:1: invalid constant name 'A B'"},
      {"A = 1x", "c.txt:1: number or \"string\" expected for 'A'"},
      {"A = $", "c.txt:1: number or \"string\" expected for 'A'"},
  };
  // The same table and error string are reused across the bad inputs, and each failure must
  // overwrite the error with its own line and cause.
  for (const auto& b : bad) {
    EXPECT_NE(ParseConstantsText(b[0], "c.txt", &table, &error), 0) << b[0];
    EXPECT_EQ(error, b[1]);
  }
}

}  // namespace
