// The memblock commands, run from scripts: bounds of every access (also in
// blocks smaller than the value), big-endian values, strings, fills and
// copies, transfers with the dos library's files, and the hex dump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "libs/libraries.h"
#include "player/runtime.h"
#include "tests/libs/support/library_machine.h"
#include "tests/player/support/temp_dir.h"
#include "vm/gc.h"
#include "vm/state.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the memblock tests: a script machine with the dos and memblock libraries open, plus
// a temporary directory for the file transfer tests.
class MemBlocks : public LibraryMachine {
 protected:
  // #STRING and #FLOAT are added as plain numbers (3 and 1) so that scripts can pass them as type
  // arguments, like the #BYTE, #SHORT and #LONG the library itself understands.
  void SetUp() override {
    LibraryMachine::SetUp();
    AddNumberConstant(&options.constants, "STRING", 3);
    AddNumberConstant(&options.constants, "FLOAT", 1);
    OpenLibrary("dos");
    OpenLibrary("memblock");
  }
  // Closes the libraries in the reverse of the order SetUp opened them, before the base machine
  // shuts down.
  void TearDown() override {
    CloseMemBlockLibrary(L);
    CloseDosLibrary(L);
    LibraryMachine::TearDown();
  }

  // Any nonzero script code fails the test at once, and the failing source is printed with it.
  void Ok(const std::string& source) { ASSERT_EQ(RunScript(source), 0) << source; }
  // Block 1 holding the bytes.
  void Block(const Bytes& bytes) {
    // Builds everything as one script, e.g. {7, 9} gives "AllocMem(1, 2) Poke(1, 0, 7, #BYTE)
    // Poke(1, 1, 9, #BYTE)".
    std::string source = "AllocMem(1, " + std::to_string(bytes.size()) + ")";
    for (size_t i = 0; i < bytes.size(); i++)
      source += " Poke(1, " + std::to_string(i) + ", " + std::to_string(bytes[i]) + ", #BYTE)";
    Ok(source);
  }
  // The bytes of block 1 (its size given).
  Bytes Contents(size_t size) {
    Bytes b;
    for (size_t i = 0; i < size; i++) {
      // Runs one script per byte, leaving each value in the global r, then truncates it to a byte.
      std::string source = "r = Peek(1, " + std::to_string(i) + ", #BYTE)";
      EXPECT_EQ(RunScript(source), 0);
      b.push_back(uint8_t(Global("r").n));
    }
    return b;
  }
  // Wraps a path in single quotes so it can be pasted into a script as a string literal.
  std::string Quoted(const std::string& path) { return "'" + path + "'"; }

  // Holds the files that the ReadMem and WriteMem tests create.
  TempDir dir;
};

// A size of 0, a negative size, 2^32-1 or 9e18 each gives 1055, and a missing size gives 1014;
// none of these calls creates block 1.
TEST_F(MemBlocks, AllocMemNeedsAPositiveSize) {
  ExpectErrors({
      {"AllocMem(1, 0)", 1055},
      {"AllocMem(1, -1)", 1055},
      {"AllocMem(1, 4294967295)", 1055},
      {"AllocMem(1, 9e18)", 1055},
      {"AllocMem(1)", 1014},
  });
  ExpectError("Peek(1, 0)", 1179);
  EXPECT_EQ(vmEngine.ErrorArgNumber, 1);
}

TEST_F(MemBlocks, AllocMemWithAnIdInUseReplacesTheBlock) {
  // The second AllocMem on id 5 replaces the 2-byte block with an 8-byte one, so a long at offset
  // 4 ends at exactly 8 and fits.
  Ok("AllocMem(5, 2) AllocMem(5, 8)");
  Ok("Poke(5, 4, -1)");
  ExpectValue("Peek(5, 4)", ZNum(4294967295.0));
  Ok("FreeMem(5)");
  // After FreeMem, every command that names id 5 reports 1179, including a second FreeMem.
  ExpectErrors({{"FreeMem(5)", 1179}, {"Peek(5, 0)", 1179}, {"Poke(5, 0, 0)", 1179}, {"DumpMem(5)", 1179}});
}

// Blocks count against the script's memory budget while they live, and a
// freed or replaced block gives its bytes back.
TEST_F(MemBlocks, BlocksCountAgainstTheMemoryBudget) {
  Ok("AllocMem(9, 1)");  // the machine's own allocations for a run are made
  // Collecting first means the budget counts only live allocations, so the 1000000 bytes of
  // headroom fit one 600000 block but not two.
  VmCollectGarbage(L);
  VmSetMemoryBudget(L, L->global->allocatedBytes + 1000000);
  Ok("AllocMem(1, 600000)");
  ExpectError("AllocMem(2, 600000)", 1000);
  Ok("FreeMem(1) AllocMem(2, 600000)");
  // Replacing block 2 returns its 600000 bytes, so 500000 + 400000 = 900000 fits; another 200000
  // would make 1100000.
  Ok("AllocMem(2, 500000) AllocMem(3, 400000)");  // the replaced block's bytes are back
  ExpectError("AllocMem(4, 200000)", 1000);
  VmSetMemoryBudget(L, 0);
}

// Every value must lie wholly inside its block: offset >= 0 and offset +
// width <= size, also where the size is smaller than the width.
TEST_F(MemBlocks, EveryAccessStaysInsideItsBlock) {
  struct Case {
    int size;
    const char* access;
    int32_t code;
  };
  // A long is 4 bytes wide when no type is given: at offset 4 in 8 bytes it ends at 8 and is
  // allowed, while at offset 5 it would end at 9 and gives 1145. Huge offsets are refused instead
  // of wrapping. Types 2 and 0 are no width, so they give 1055.
  const Case cases[] = {
      {8, "Poke(1, 4, 1)", 0},          {8, "Poke(1, 5, 1)", 1145},          {8, "Poke(1, -1, 1, #BYTE)", 1145},
      {8, "Poke(1, 6, 1, #SHORT)", 0},  {8, "Poke(1, 7, 1, #WORD)", 1145},   {8, "Poke(1, 7, 1, #BYTE)", 0},
      {8, "Poke(1, 8, 1, #BYTE)", 1145}, {3, "Poke(1, 0, 1)", 1145},         {2, "Poke(1, 0, 1)", 1145},
      {1, "Poke(1, 0, 1, #SHORT)", 1145}, {1, "Peek(1, 0, #SHORT)", 1145},   {2, "Peek(1, 0)", 1145},
      {3, "Peek(1, -1, #BYTE)", 1145},   {8, "Peek(1, 4294967296, #BYTE)", 1145},
      {8, "Peek(1, 9e18, #BYTE)", 1145}, {8, "Poke(1, 4294967292, 1)", 1145}, {8, "Peek(1, 4)", 0},
      {8, "Poke(1, 0, 1, 2)", 1055},     {8, "Peek(1, 0, 0)", 1055},          {8, "Poke(1, 0, 1, #FLOAT)", 0},
  };
  for (const Case& c : cases) {
    // Each case allocates block 1 again at its own size, replacing the previous case's block.
    Ok("AllocMem(1, " + std::to_string(c.size) + ")");
    EXPECT_EQ(RunScript(c.access), c.code) << c.access << " in " << c.size << " bytes";
  }
}

TEST_F(MemBlocks, ValuesAreBigEndianAndReadUnsigned) {
  Ok("AllocMem(1, 8)");
  // Writes keep only the low bytes: 300 as a byte stores 44 (300 mod 256), and -2 as a short
  // stores FF FE.
  Ok("Poke(1, 0, $12345678) Poke(1, 4, -2, #SHORT) Poke(1, 6, 300, #BYTE) Poke(1, 7, -1, #BYTE)");
  EXPECT_EQ(Contents(8), (Bytes{0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 44, 0xFF}));
  // Reads are unsigned and may start at any offset. The long at 4 reads FF FE 2C FF, and #WORD
  // reads 2 bytes, like #SHORT.
  ExpectCases({
      {"Peek(1, 0)", ZNum(0x12345678)},
      {"Peek(1, 4, #SHORT)", ZNum(65534)},
      {"Peek(1, 4)", ZNum(0xFFFE2CFF)},
      {"Peek(1, 1, #WORD)", ZNum(0x3456)},
      {"Peek(1, 7, #BYTE)", ZNum(255)},
  });
  Ok("Poke(1, 0, -1)");
  ExpectValue("Peek(1, 0, #LONG)", ZNum(4294967295.0));
}

TEST_F(MemBlocks, StringsTakeTheirTerminatingZero) {
  Ok("AllocMem(1, 5)");
  // 'Hello' needs 6 bytes with its zero, one more than the block has.
  ExpectError("Poke(1, 0, 'Hello', #STRING)", 1145);
  Ok("AllocMem(1, 10) FillMem(1, 65, 10)");
  // The block is now A H e l l o 0 A A A, written over the ten 65s.
  Ok("Poke(1, 1, 'Hello', #STRING)");
  // Without a length a read stops at the zero or at the block's end. With a length the zero is
  // kept, and offset 6, the zero itself, reads as an empty string.
  ExpectCases({
      {"Peek(1, 1, #STRING)", ZStr("Hello")},
      {"Peek(1, 1, #STRING, 7)", ZStr(std::string("Hello\0A", 7))},
      {"Peek(1, 7, #STRING)", ZStr("AAA")},
      {"Peek(1, 6, #STRING)", ZStr("")},
      {"Peek(1, 0, #STRING, 10)", ZStr(std::string("AHello\0AAA", 10))},
  });
  // Every case ends past byte 10: 11 bytes from 0, any byte from 10, and 'Hello' plus its zero
  // from 5, which needs up to 11.
  ExpectErrors({
      {"Peek(1, 0, #STRING, 11)", 1145},
      {"Peek(1, 10, #STRING)", 1145},
      {"Peek(1, 0, #STRING, -1)", 1055},
      {"Poke(1, 5, 'Hello', #STRING)", 1145},
  });
  // Bytes with zeros inside are stored whole.
  Ok("Poke(1, 0, 'a\\0b', #STRING)");
  // 'a\0b' takes 4 bytes (a, 0, b, 0), leaving the l that 'Hello' put at offset 4.
  ExpectValue("Peek(1, 0, #STRING, 5)", ZStr(std::string("a\0b\0l", 5)));
}

TEST_F(MemBlocks, TextStopsAtTheFirstByteThatIsNoCharacter) {
  // Tab, LF, CR, space and 0xE9 are all read as text, but 0x7F ends it; reading from 8 gives z and
  // stops at the block end.
  Block({'a', '\t', 'b', '\n', '\r', ' ', 0xE9, 0x7F, 'z'});
  ExpectValue("Peek(1, 0, #STRING)", ZStr("a\tb\n\r \xE9"));
  ExpectValue("Peek(1, 8, #STRING)", ZStr("z"));
  Block({0x9F, 'x'});
  ExpectValue("Peek(1, 0, #STRING)", ZStr(""));
}

TEST_F(MemBlocks, FillMemWritesWholeValues) {
  Ok("AllocMem(1, 16) FillMem(1, 0, 16)");
  // The count is in bytes, and both the count and the offset must be multiples of the width, else
  // 1055. A fill past byte 16 gives 1145, and a missing block gives 1179.
  ExpectErrors({
      {"FillMem(1, 1, 10, 0, #LONG)", 1055},
      {"FillMem(1, 1, 4, 2, #LONG)", 1055},
      {"FillMem(1, 1, 3, 0, #SHORT)", 1055},
      {"FillMem(1, 1, 2, 1, #SHORT)", 1055},
      {"FillMem(1, 1, 4, 0, #STRING)", 1055},
      {"FillMem(1, 1, 17)", 1145},
      {"FillMem(1, 1, 4, 13)", 1145},
      {"FillMem(1, 1, 4, -4)", 1145},
      {"FillMem(1, 1, 4, 4294967296)", 1145},
      {"FillMem(2, 1, 4)", 1179},
  });
  // None of the refused fills wrote a single byte.
  EXPECT_EQ(Contents(16), Bytes(16, 0));
  // 12 bytes of #LONG from offset 4 write A1B2C3D4 three times, the short -2 writes FF FE at 0,
  // and the byte 300 writes 44 at 2, leaving byte 3 at 0.
  Ok("FillMem(1, $A1B2C3D4, 12, 4, #LONG) FillMem(1, -2, 2, 0, #SHORT) FillMem(1, 300, 1, 2)");
  EXPECT_EQ(Contents(16), (Bytes{0xFF, 0xFE, 44, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0xA1, 0xB2, 0xC3, 0xD4, 0xA1, 0xB2, 0xC3,
                                 0xD4}));
  // A count of 0 or less does nothing, not even look for the block.
  Ok("FillMem(2, 1, 0) FillMem(2, 1, -5)");
}

TEST_F(MemBlocks, CopyMemBetweenTwoBlocks) {
  Block({1, 2, 3, 4, 5, 6});
  Ok("AllocMem(2, 4) FillMem(2, 0, 4)");
  // The arguments are source, destination, count, source offset and destination offset. Naming the
  // same block twice gives 1055, and a range past either block's end gives 1145.
  ExpectErrors({
      {"CopyMem(1, 1, 2)", 1055},
      {"CopyMem(3, 2, 2)", 1179},
      {"CopyMem(1, 3, 2)", 1179},
      {"CopyMem(1, 2, 5)", 1145},
      {"CopyMem(1, 2, 2, 5)", 1145},
      {"CopyMem(1, 2, 2, 0, 3)", 1145},
      {"CopyMem(1, 2, 2, -1)", 1145},
      {"CopyMem(1, 2, 2, 0, -1)", 1145},
  });
  ExpectError("CopyMem(1, 9, 1)", 1179);
  // The error records the missing block's id, here 9, not its argument position.
  EXPECT_EQ(vmEngine.ErrorArgNumber, 9);
  // Counts of 0 or less return before the same-block check. The last call copies 4 5 6 to offset 1
  // of block 2, which reads 00 04 05 06.
  Ok("CopyMem(1, 2, 0) CopyMem(1, 1, -3) CopyMem(1, 2, 3, 3, 1)");
  ExpectValue("Peek(2, 0)", ZNum(0x00040506));
}

TEST_F(MemBlocks, ReadMemAndWriteMemGoThroughTheDosFiles) {
  std::string path = dir.File("m.bin");
  dir.Write("m.bin", {9, 8, 7, 6, 5});
  Ok("AllocMem(1, 8) FillMem(1, 0, 8) OpenFile(1, " + Quoted(path) + ", #MODE_READWRITE)");
  // Both IO modes must give the same results from the same starting state.
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(mode);
    // From file position 1, three bytes (8 7 6) land at block offset 2, and the position advances
    // to 4.
    Ok(std::string("SetIOMode(") + mode + ") Seek(1, 1) ReadMem(1, 1, 3, 2)");
    ExpectValue("FilePos(1)", ZNum(4));
    EXPECT_EQ(Contents(8), (Bytes{0, 0, 8, 7, 6, 0, 0, 0}));
    // Writes block bytes 2 to 5 (8 7 6 0) at position 4, which grows the file from 5 to 8 bytes.
    Ok("WriteMem(1, 1, 4, 2)");
    ExpectValue("FilePos(1)", ZNum(8));
    ExpectValue("FileLength(1)", ZNum(8));
    Ok("Seek(1, 0) r = ReadString(1, 8)");
    EXPECT_EQ(GlobalBytes("r"), ZStr(std::string("\x09\x08\x07\x06\x08\x07\x06\x00", 8)));
    // Puts 5 back at file byte 5 and zeroes the block, so the second pass starts like the first;
    // the final file keeps that 5.
    Ok("Seek(1, 5) WriteChr(1, 5) FillMem(1, 0, 8)");
  }
  Ok("CloseFile(1)");
  EXPECT_EQ(dir.Read("m.bin"), (Bytes{9, 8, 7, 6, 8, 5, 6, 0}));
}

TEST_F(MemBlocks, ReadMemWithoutTheBytesInTheFileChangesNothing) {
  dir.Write("s.bin", {1, 2, 3});
  Ok("AllocMem(1, 4) FillMem(1, 170, 4) OpenFile(1, " + Quoted(dir.File("s.bin")) + ") Seek(1, 1)");
  // Only 2 bytes remain after position 1, so asking for 3 gives 1009, and neither the position nor
  // the 170s change.
  ExpectError("ReadMem(1, 1, 3)", 1009);
  ExpectValue("FilePos(1)", ZNum(1));
  EXPECT_EQ(Contents(4), (Bytes{170, 170, 170, 170}));
  Ok("ReadMem(1, 1, 2, 2)");
  EXPECT_EQ(Contents(4), (Bytes{170, 170, 2, 3}));
}

TEST_F(MemBlocks, TransferChecksInTheirOrder) {
  dir.Write("r.bin", {1, 2, 3, 4});
  Ok("AllocMem(1, 4) OpenFile(1, " + Quoted(dir.File("r.bin")) + ") OpenFile(2, " + Quoted(dir.File("w.bin")) +
     ", #MODE_WRITE)");
  // A count of 0 or less returns before any lookup. ReadMem looks for the file (1178) before the
  // block, but WriteMem looks for the block (1179) first. Reading a write-only file gives 1141,
  // writing a read-only file gives 1140, and a range out of bounds gives 1145.
  ExpectErrors({
      {"ReadMem(1, 1, 0)", 0},       {"ReadMem(9, 9, -1)", 0},     {"WriteMem(9, 9, 0)", 0},
      {"ReadMem(1, 1, 1, -1)", 1055}, {"WriteMem(2, 1, 1, -1)", 1055},
      {"ReadMem(9, 8, 1)", 1178},    {"ReadMem(1, 8, 1)", 1179},   {"ReadMem(2, 1, 1)", 1141},
      {"ReadMem(1, 1, 5)", 1145},    {"ReadMem(1, 1, 2, 3)", 1145},
      {"WriteMem(9, 8, 1)", 1179},   {"WriteMem(9, 1, 1)", 1178},  {"WriteMem(1, 1, 1)", 1140},
      {"WriteMem(2, 1, 5)", 1145},   {"WriteMem(2, 1, 1, 4)", 1145},
  });
}

TEST_F(MemBlocks, WriteMemOnAFullDeviceGives1005) {
  // /dev/full refuses every write, so each WriteMem gives 1005 and leaves the position and the
  // length at 0.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Ok("AllocMem(1, 5000) OpenFile(1, '/dev/full', #MODE_WRITE) SetIOMode(1)");
  ExpectError("WriteMem(1, 1, 3)", 1005);
  ExpectValue("FilePos(1)", ZNum(0));
  Ok("SetIOMode(0)");
  ExpectError("WriteMem(1, 1, 5000)", 1005);
  ExpectValue("FileLength(1)", ZNum(0));
}

TEST_F(MemBlocks, DumpMemPrintsSixteenBytesALine) {
  Bytes bytes;
  // The bytes are A to P, then 7E to 81; byte 3 becomes a space and byte 4 a zero.
  for (int i = 0; i < 20; i++) bytes.push_back(uint8_t(i < 16 ? 'A' + i : 0x7E + i - 16));
  bytes[3] = ' ';
  bytes[4] = 0;
  Block(bytes);
  const std::string first =
      "00000000: 41 42 43 20 00 46 47 48 49 4a 4b 4c 4d 4e 4f 50 ABC .FGHIJKLMNOP\n";
  // A short line pads each missing byte with three spaces, keeping the text column in place.
  const std::string second = "00000010: 7e 7f 80 81 " + std::string(12 * 3, ' ') + "~...\n";
  struct Case {
    const char* call;
    std::string output;
  };
  // The arguments are count, then offset. A count of 0 means to the end, and the address shown is
  // the start offset itself, e.g. 00000012 for an offset of 18.
  const Case cases[] = {
      {"DumpMem(1)", first + second},
      {"DumpMem(1, 0)", first + second},
      {"DumpMem(1, 20, 0)", first + second},
      {"DumpMem(1, 2, 16)", "00000010: 7e 7f " + std::string(14 * 3, ' ') + "~.\n"},
      {"DumpMem(1, 0, 18)", "00000012: 80 81 " + std::string(14 * 3, ' ') + "..\n"},
      {"DumpMem(1, 0, 20)", ""},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    int32_t code = RunScript(c.call);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.call;
    EXPECT_EQ(code, 0) << c.call;
  }
  // The errors are a negative offset, 21 bytes from 0, 5 bytes from 16 (ending at 21), and an
  // offset past the 20-byte end.
  ExpectErrors({{"DumpMem(1, 0, -1)", 1055}, {"DumpMem(1, 21)", 1145}, {"DumpMem(1, 5, 16)", 1145},
                {"DumpMem(1, 0, 21)", 1145}});
}

}  // namespace
