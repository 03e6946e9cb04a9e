// The dos library's file commands, run from scripts on scratch files in a
// temporary folder: the bytes every Read and Write command leaves, lines and
// strings, positions and sizes, the transfer modes, short writes on a full
// device, checksums and temporary names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libs/dos/dos_constants.h"
#include "libs/dos/dos_files.h"
#include "libs/libraries.h"
#include "player/broker.h"
#include "platform/files/temporary_dir.h"
#include "player/player_state.h"
#include "player/runtime.h"
#include "tests/libs/support/library_machine.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "vm/state.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The order is the registration order of the library table, which the first test compares entry by
// entry.
const std::vector<std::string> kDosCommands = {
    "OpenFile",      "Eof",           "ReadChr",    "ReadLine",          "ReadString",        "Seek",
    "WriteChr",      "WriteLine",     "WriteString", "Exists",           "FileSize",          "PathPart",
    "FilePart",      "MakeDirectory", "GetVolumeInfo", "DeleteFile",     "Execute",           "Run",
    "ChangeDirectory", "GetVolumeName", "CloseFile", "ReadDirectory",    "FullPath",          "CopyFile",
    "Rename",        "IsDirectory",   "CRC32",      "WriteShort",        "WriteInt",          "WriteFloat",
    "ReadShort",     "ReadInt",       "ReadFloat",  "FilePos",           "MatchPattern",      "FlushFile",
    "SetIOMode",     "GetFileAttributes", "SetFileAttributes", "GetTempFileName", "FileLength"};

// A script string literal of any bytes.
std::string Quote(const std::string& bytes) {
  // A quote, a backslash, a control byte or a byte above 126 is written as a backslash and its
  // decimal code: a zero byte gives \0 and byte 0xE4 gives \228. Other bytes go as they are.
  std::string s = "'";
  for (unsigned char c : bytes) {
    if (c == '\'' || c == '\\' || c < 32 || c > 126) {
      s += "\\" + std::to_string(int(c));
    } else {
      s += char(c);
    }
  }
  return s + "'";
}

// Keeps zero bytes, which a C string would cut.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A script command giving one result, NaN, so tests can pass a value that has no integer
// conversion.
VmCommandResult NotANumber(VmThread* L) {
  VmPushNumber(L, std::nan(""));
  return 1;
}

class DosFiles : public LibraryMachine {
 protected:
  // The temporary directory is made before the dos library opens; GetTempFileName needs it.
  void SetUp() override {
    LibraryMachine::SetUp();
    ASSERT_EQ(MakeTemporaryDirectory(), 0);
    OpenLibrary("dos");
    Register("nan", NotANumber);
  }
  // The library closes first, writing out and closing open files and removing its temporary names,
  // then the directory goes; ExitOnError is reset because one test turns it off.
  void TearDown() override {
    CloseDosLibrary(L);
    RemoveTemporaryDirectory();
    zvBroker.ExitOnError = 1;
    LibraryMachine::TearDown();
  }

  // The quoted path of a scratch file.
  std::string Path(const std::string& name) { return Quote(dir.File(name)); }
  // Runs source, which must succeed.
  void Ok(const std::string& source) { ASSERT_EQ(RunScript(source), 0) << source; }
  // Opens the scratch file as handle 1 in the mode.
  void Open(const std::string& name, const char* mode) {
    // Opening handle 1 again closes the file it held first.
    Ok("OpenFile(1, " + Path(name) + ", " + mode + ")");
  }
  // Tables of cases whose expressions are built at run time.
  struct BuiltError {
    std::string expression;
    int32_t code;
  };
  void Errors(const std::vector<BuiltError>& cases) {
    for (const BuiltError& c : cases) ExpectError(c.expression, c.code);
  }
  // Checks both the position and the length of handle 1.
  void Position(double position, double size) {
    ExpectValue("FilePos(1)", ZNum(position));
    ExpectValue("FileLength(1)", ZNum(size));
  }

  // Each test gets a fresh folder, so scratch names can repeat between tests.
  TempDir dir;
};

TEST_F(DosFiles, TheTableListsAllCommandsInTheDocumentedOrder) {
  std::vector<std::string> registered;
  // Walks the whole registry chain and keeps only the library named dos, up to its entry with no
  // name.
  for (zvCommandLibrary* lib = CommandRegistryHead; lib != nullptr; lib = lib->next) {
    if (std::strcmp(lib->name, "dos") != 0) continue;
    for (const zvCommandEntry* e = lib->entries; e->name != nullptr; e++) registered.push_back(e->name);
  }
  EXPECT_EQ(registered, kDosCommands);
  for (std::string name : kDosCommands) {
    // Scripts see each command under its lower-case name: OpenFile is the global openfile.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Global(name.c_str()).tag, VM_TFUNCTION) << name;
  }
}

TEST_F(DosFiles, ConstantsHaveTheirValues) {
  int count = 0;
  // The constant table ends at an entry with no name; every entry must be found by LookupConstant
  // with its own number.
  for (const zvConstantEntry* e = DosConstants; e->name != nullptr; e++) {
    double value = 0;
    // LookupConstant gives 1 when the name is known and writes its number to value.
    EXPECT_EQ(LookupConstant(L, e->name, nullptr, &value), 1) << e->name;
    EXPECT_EQ(value, e->number) << e->name;
    count++;
  }
  EXPECT_EQ(count, 32);
  ExpectCases({
      {"#MODE_READ", ZNum(1005)},          {"#MODE_WRITE", ZNum(1006)},       {"#MODE_READWRITE", ZNum(1004)},
      {"#EOF", ZNum(-1)},                  {"#IO_UNBUFFERED", ZNum(1)},       {"#FILEATTR_NORMAL", ZNum(65536)},
      {"#FILEATTR_READONLY", ZNum(32768)}, {"#DOSTYPE_DIRECTORY", ZNum(1)}, {"#COPYFILE_UNPROTECT", ZNum(2)},
  });
}

// Each Write command's bytes in the file, and the Read command that gives
// the value back.
TEST_F(DosFiles, EveryWriteLeavesItsBigEndianBytesAndReadsBack) {
  struct Case {
    const char* write;
    Bytes bytes;
    const char* read;
    double value;
  };
  // Chr keeps the low 8 bits (300 gives 44, -1 and 4294967295 give 0xFF), Short the low 16 (70000
  // = 0x11170 gives 0x1170 = 4464), Int 32 bits read back signed. NaN becomes 0, except for Int,
  // where it leaves 0x80000000; 3.9 is cut to 3. Float writes an 8-byte IEEE double.
  const Case cases[] = {
      {"WriteChr(1, 65)", {65}, "ReadChr(1)", 65},
      {"WriteChr(1, 300)", {44}, "ReadChr(1)", 44},
      {"WriteChr(1, -1)", {0xFF}, "ReadChr(1)", 255},
      {"WriteChr(1, 4294967295)", {0xFF}, "ReadChr(1)", 255},
      {"WriteChr(1, nan())", {0}, "ReadChr(1)", 0},
      {"WriteShort(1, 65534)", {0xFF, 0xFE}, "ReadShort(1)", 65534},
      {"WriteShort(1, -2)", {0xFF, 0xFE}, "ReadShort(1)", 65534},
      {"WriteShort(1, 70000)", {0x11, 0x70}, "ReadShort(1)", 4464},
      {"WriteShort(1, nan())", {0, 0}, "ReadShort(1)", 0},
      {"WriteInt(1, -2)", {0xFF, 0xFF, 0xFF, 0xFE}, "ReadInt(1)", -2},
      {"WriteInt(1, 305419896)", {0x12, 0x34, 0x56, 0x78}, "ReadInt(1)", 305419896},
      {"WriteInt(1, 4294967295)", {0xFF, 0xFF, 0xFF, 0xFF}, "ReadInt(1)", -1},
      {"WriteInt(1, nan())", {0x80, 0, 0, 0}, "ReadInt(1)", -2147483648.0},
      {"WriteInt(1, 3.9)", {0, 0, 0, 3}, "ReadInt(1)", 3},
      {"WriteFloat(1, 1.5)", {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, "ReadFloat(1)", 1.5},
      {"WriteFloat(1, -2)", {0xC0, 0, 0, 0, 0, 0, 0, 0}, "ReadFloat(1)", -2},
  };
  // Every case runs in both transfer modes, the mode set before the file opens.
  for (const char* mode : {"#IO_BUFFERED", "#IO_UNBUFFERED"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.write) + " " + mode);
      Ok(std::string("SetIOMode(") + mode + ")");
      Open("v.bin", "#MODE_WRITE");
      Ok(c.write);
      // Position and length equal the byte count, so the write left nothing over and took no
      // padding.
      Position(double(c.bytes.size()), double(c.bytes.size()));
      Ok("CloseFile(1)");
      EXPECT_EQ(dir.Read("v.bin"), c.bytes);
      Open("v.bin", "#MODE_READ");
      ExpectValue(c.read, ZNum(c.value));
      // Eof right after the read shows the read took exactly the written bytes.
      ExpectValue("Eof(1)", ZNum(1));
      Ok("CloseFile(1)");
    }
  }
}

TEST_F(DosFiles, ReadsTakeChrAndShortUnsignedAndIntSigned) {
  // FF FE is a Short of 65534; FF FF FF FE and 80 00 00 00 are the Ints -2 and -2147483648; the
  // last byte is 127.
  dir.Write("r.bin", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x00, 0x7F});
  Open("r.bin", "#MODE_READ");
  ExpectValue("ReadShort(1)", ZNum(65534));
  ExpectValue("ReadInt(1)", ZNum(-2));
  ExpectValue("ReadInt(1)", ZNum(-2147483648.0));
  ExpectValue("ReadChr(1)", ZNum(127));
  ExpectValue("Eof(1)", ZNum(1));
  // At the end a read fails with 1241.
  ExpectError("ReadChr(1)", 1241);
}

TEST_F(DosFiles, AValueThatTheFileDoesNotHoldWholeIsNotRead) {
  dir.Write("s.bin", {1, 2, 3});
  Open("s.bin", "#MODE_READ");
  // Three bytes hold neither a 4-byte Int nor an 8-byte Float, and the failed reads leave the
  // position at 0.
  ExpectErrors({{"ReadInt(1)", 1241}, {"ReadFloat(1)", 1241}});
  Position(0, 3);
  // Two of the three bytes give 0x0102; the next Short needs two bytes with one left and fails at
  // position 2.
  ExpectValue("ReadShort(1)", ZNum(0x0102));
  ExpectError("ReadShort(1)", 1241);
  Position(2, 3);
  ExpectValue("ReadChr(1)", ZNum(3));
}

TEST_F(DosFiles, ReadLineDropsCarriageReturnsAndGivesAZeroByteForAnEmptyLine) {
  dir.Write("l.txt", {65, 13, 10, 10, 66});
  for (const char* mode : {"#IO_BUFFERED", "#IO_UNBUFFERED"}) {
    SCOPED_TRACE(mode);
    Ok(std::string("SetIOMode(") + mode + ")");
    Open("l.txt", "#MODE_READ");
    // A, CR, LF: the line is "A", the CR dropped, and the position after the LF is 3.
    ExpectValue("ReadLine(1)", ZStr("A"));
    ExpectValue("FilePos(1)", ZNum(3));
    // An empty line comes back as one zero byte, never as an empty string.
    ExpectValue("ReadLine(1)", ZStr(std::string(1, '\0')));
    ExpectValue("ReadLine(1)", ZStr("B"));
    ExpectValue("Eof(1)", ZNum(1));
    ExpectError("ReadLine(1)", 1241);
  }
  struct Case {
    Bytes bytes;
    std::vector<std::string> lines;
  };
  // A lone CR is an empty line; a CR inside a line is dropped; two LFs give two empty lines; a
  // zero byte and bytes above 127 are kept as they are.
  const Case cases[] = {
      {{13}, {std::string(1, '\0')}},
      {{'a', 13, 'b', 10}, {"ab"}},
      {{10, 10}, {std::string(1, '\0'), std::string(1, '\0')}},
      {{'x', 0, 'y', 10, 'z'}, {std::string("x\0y", 3), "z"}},
      {{0xE4, 0xFF, 10}, {"\xE4\xFF"}},
  };
  for (const Case& c : cases) {
    // Each case reopens handle 1, closing the previous case's file.
    dir.Write("c.txt", c.bytes);
    Open("c.txt", "#MODE_READ");
    for (const std::string& line : c.lines) ExpectValue("ReadLine(1)", ZStr(line));
    ExpectError("ReadLine(1)", 1241);
  }
}

TEST_F(DosFiles, ReadLineTakesLinesLongerThanTheStringBuffer) {
  std::string line(50000, 'q');
  // One different byte deep inside shows the line was joined in the right order, not only to the
  // right length.
  line[12345] = 'w';
  Bytes bytes(line.begin(), line.end());
  bytes.push_back('\n');
  bytes.push_back('e');
  dir.Write("long.txt", bytes);
  Open("long.txt", "#MODE_READ");
  ExpectValue("ReadLine(1)", ZStr(line));
  ExpectValue("ReadLine(1)", ZStr("e"));
}

TEST_F(DosFiles, ReadStringTakesExactlyTheBytesAskedFor) {
  dir.Write("b.bin", {'a', 0, 'b', 0xFF, 10, 'c'});
  Open("b.bin", "#MODE_READ");
  // A length of 0 reads nothing and leaves the position.
  ExpectValue("ReadString(1, 0)", ZStr(""));
  ExpectValue("ReadString(1, 4)", ZStr(std::string("a\0b\xFF", 4)));
  // A negative length is refused; 3 bytes with 2 left fail; 4294967296 also fails, so it is not
  // cut to 0. None of the failures moves the position.
  ExpectErrors({{"ReadString(1, -1)", 1055}, {"ReadString(1, 3)", 1241}, {"ReadString(1, 4294967296)", 1241}});
  Position(4, 6);
  // The LF is taken as a plain byte; ReadString does no line handling.
  ExpectValue("ReadString(1, 2)", ZStr("\nc"));
  ExpectValue("ReadString(1, 0)", ZStr(""));
}

// WriteLine ends its text at the first zero byte; WriteString writes every
// byte it is asked for, zero bytes included.
TEST_F(DosFiles, WriteLineStopsAtAZeroByteAndWriteStringWritesEveryByte) {
  Open("w.txt", "#MODE_WRITE");
  // The script's '\\0' is a zero byte, so this writes "ab" and a LF: 3 bytes.
  Ok("WriteLine(1, 'ab\\0cd')");
  Position(3, 3);
  Ok("WriteString(1, 'x\\0yz', 3)");
  // A length of 0 writes nothing even with text given.
  Ok("WriteString(1, 'ignored', 0)");
  Ok("WriteLine(1, '')");
  // 3 + 3 zero-including bytes + the LF of the empty line = 7.
  Position(7, 7);
  // A text that starts with a zero byte writes only the LF.
  Ok("WriteLine(1, '\\0tail')");
  Position(8, 8);
  Ok("CloseFile(1)");
  // "ab\n" + "x\0y" + "\n" + "\n" is the 8 bytes written.
  EXPECT_EQ(Text(dir.Read("w.txt")), std::string("ab\nx\0y\n\n", 8));
}

// The same line through both transfer modes leaves the same bytes.
TEST_F(DosFiles, WriteLineStopsAtAZeroByteInBothTransferModes) {
  for (const char* mode : {"#IO_BUFFERED", "#IO_UNBUFFERED"}) {
    SCOPED_TRACE(mode);
    Ok(std::string("SetIOMode(") + mode + ")");
    Open("line.txt", "#MODE_WRITE");
    Ok("WriteLine(1, 'ab\\0cd')");
    Position(3, 3);
    Ok("CloseFile(1)");
    // 61 62 0A: "ab" and the LF, the same in both modes.
    EXPECT_EQ(dir.Read("line.txt"), (Bytes{0x61, 0x62, 0x0a}));
  }
}

TEST_F(DosFiles, WriteStringRefusesALengthBeyondItsTextBeforeLookingForTheHandle) {
  // The length 4 passes the 3-byte text, so the command fails with 1244 before it looks for handle
  // 7, and the handle's number is not recorded.
  ExpectError("WriteString(7, 'abc', 4)", 1244);
  EXPECT_EQ(vmEngine.ErrorArgNumber, 0);
  // -1 also fails on the length; 3 is valid, so the missing handle is found and gives 1178; no
  // length at all gives 1014.
  ExpectErrors({
      {"WriteString(7, 'abc', -1)", 1244},
      {"WriteString(7, 'abc', 3)", 1178},
      {"WriteString(7, 'abc')", 1014},
  });
}

TEST_F(DosFiles, HandleModesAndMissingHandles) {
  dir.Write("m.bin", {1, 2, 3, 4});
  Open("m.bin", "#MODE_READ");
  Ok("OpenFile(2, " + Path("n.bin") + ", #MODE_WRITE)");
  // Handle 1 was opened for reading and handle 2 for writing; every write on 1 fails with 1140 and
  // every read on 2 with 1141.
  ExpectErrors({
      {"WriteChr(1, 1)", 1140},
      {"WriteLine(1, 'x')", 1140},
      {"WriteString(1, 'x', 1)", 1140},
      {"WriteFloat(1, 1)", 1140},
      {"ReadChr(2)", 1141},
      {"ReadLine(2)", 1141},
      {"ReadString(2, 0)", 1141},
      {"ReadFloat(2)", 1141},
  });
  // None of the failed calls moved handle 1.
  Position(0, 4);
  for (const char* e : {"ReadChr(9)", "Eof(9)", "FilePos(9)", "FileLength(9)", "Seek(9, 0)", "FlushFile(9)",
                        "CloseFile(9)", "WriteInt(9, 1)", "ReadLine(9)"}) {
    // Cleared before each call, so the check sees the number the call itself recorded.
    vmEngine.ErrorArgNumber = 0;
    ExpectError(e, 1178);
    EXPECT_EQ(vmEngine.ErrorArgNumber, 9) << e;
  }
  // Too few arguments, too many, and a table where a handle belongs each have their own code.
  ExpectErrors({{"ReadChr()", 1014}, {"ReadChr(1, 2)", 1192}, {"ReadChr({})", 1137}, {"OpenFile(1)", 1014}});
}

TEST_F(DosFiles, OpenFileModes) {
  dir.Write("o.bin", {9, 8, 7, 6, 5});
  // Read and write keeps the file and starts at 0.
  Open("o.bin", "#MODE_READWRITE");
  Position(0, 5);
  // Overwrites the first byte, 9, with 1.
  Ok("WriteChr(1, 1)");
  // #EOF is -1, which seeks to the end, so the next byte is appended as the sixth.
  Ok("Seek(1, #EOF)");
  Ok("WriteChr(1, 4)");
  Position(6, 6);
  // Byte 1 of 1, 8, 7, 6, 5, 4 is 8.
  Ok("Seek(1, 1)");
  ExpectValue("ReadChr(1)", ZNum(8));
  Ok("CloseFile(1)");
  EXPECT_EQ(dir.Read("o.bin"), (Bytes{1, 8, 7, 6, 5, 4}));
  // Write starts a new file.
  Open("o.bin", "#MODE_WRITE");
  Position(0, 0);
  Ok("CloseFile(1)");
  EXPECT_EQ(dir.Read("o.bin"), Bytes{});
  // Read and write makes a missing file; the mode may be left out for reading.
  Open("new.bin", "#MODE_READWRITE");
  Position(0, 0);
  // Without a mode the file opens for reading, here the empty file just made.
  Ok("OpenFile(2, " + Path("new.bin") + ")");
  ExpectValue("FileLength(2)", ZNum(0));
  // Modes 1007 and 0 and empty names are all refused with 1055.
  Errors({
      {"OpenFile(3, " + Path("o.bin") + ", 1007)", 1055},
      {"OpenFile(3, " + Path("o.bin") + ", 0)", 1055},
      {"OpenFile(3, '', #MODE_WRITE)", 1055},
      {"OpenFile(3, '')", 1055},
  });
}

TEST_F(DosFiles, OpenFileFailuresNameTheFile) {
  std::string missing = dir.File("missing.bin");
  // Cleared first, so the check sees the name written by this failure.
  vmEngine.ErrorArgText[0] = '\0';
  ExpectError("OpenFile(1, " + Quote(missing) + ")", 1045);
  EXPECT_STREQ(vmEngine.ErrorArgText, missing.c_str());
  Errors({
      {"OpenFile(1, " + Quote(dir.path()) + ")", 1045},
      {"OpenFile(1, " + Quote(dir.path()) + ", #MODE_WRITE)", 1045},
      {"OpenFile(1, " + Quote(dir.File("no/such/dir.bin")) + ", #MODE_WRITE)", 1045},
      // A name with a zero byte inside opens nothing, not the name before it.
      {"OpenFile(1, " + Quote(dir.File("cut") + std::string(1, '\0') + "x") + ", #MODE_WRITE)", 1045},
  });
  // No file named by the part before the zero byte was made.
  EXPECT_EQ(access(dir.File("cut").c_str(), F_OK), -1);
}

TEST_F(DosFiles, OpeningAnIdAgainClosesTheOldHandleFirst) {
  dir.Write("a.bin", {1, 2});
  dir.Write("b.bin", {3});
  Open("a.bin", "#MODE_READ");
  Open("b.bin", "#MODE_READ");
  // Handle 1 now reads b.bin: its single byte and length 1.
  ExpectValue("ReadChr(1)", ZNum(3));
  ExpectValue("FileLength(1)", ZNum(1));
  // The old handle is gone even when the new file cannot be opened.
  ExpectError("OpenFile(1, " + Path("none.bin") + ")", 1045);
  // The failed open left handle 1 closed, not on the old file.
  ExpectError("FilePos(1)", 1178);
  // Closed files are written out.
  Open("c.bin", "#MODE_WRITE");
  Ok("WriteString(1, 'abc', 3)");
  // Reopening closes the written file, which writes out its buffered bytes, so the new handle
  // reads them back.
  Open("c.bin", "#MODE_READ");
  ExpectValue("ReadString(1, 3)", ZStr("abc"));
}

TEST_F(DosFiles, SeekStaysInsideTheFile) {
  dir.Write("k.bin", {10, 20, 30});
  Open("k.bin", "#MODE_READ");
  Ok("Seek(1, #EOF)");
  Position(3, 3);
  ExpectValue("Eof(1)", ZNum(1));
  // Past the end, -2 (-1 is #EOF), 4294967295 (not cut to -1) and 9e18 are all refused, and the
  // position stays at 3.
  ExpectErrors({{"Seek(1, 4)", 1076}, {"Seek(1, -2)", 1076}, {"Seek(1, 4294967295)", 1076}, {"Seek(1, 9e18)", 1076}});
  Position(3, 3);
  // 2.7 is cut to 2, whose byte is 30.
  Ok("Seek(1, 2.7)");
  ExpectValue("ReadChr(1)", ZNum(30));
  Ok("Seek(1, 0)");
  // Seeking back clears the end-of-file state.
  ExpectValue("Eof(1)", ZNum(0));
  ExpectValue("ReadChr(1)", ZNum(10));
}

TEST_F(DosFiles, SetIOModeTakesOnlyItsTwoModes) {
  // 2, -1 and 4294967296 are refused; the last is not cut to 0.
  ExpectErrors({{"SetIOMode(2)", 1055}, {"SetIOMode(-1)", 1055}, {"SetIOMode(4294967296)", 1055}});
  Ok("SetIOMode(#IO_UNBUFFERED)");
  // The mode lives in the global FileIOMode, which every later transfer reads.
  EXPECT_EQ(FileIOMode, IO_UNBUFFERED);
  Ok("SetIOMode(#IO_BUFFERED)");
  EXPECT_EQ(FileIOMode, IO_BUFFERED);
}

// Switching between buffered and unbuffered transfers in the middle of a
// file: every transfer starts at the handle's position.
TEST_F(DosFiles, BufferedAndUnbufferedTransfersAgreeOnThePosition) {
  Open("x.bin", "#MODE_READWRITE");
  // Six bytes through the buffer, then one written directly: the direct write lands after the
  // buffered bytes, at 6.
  Ok("SetIOMode(0) WriteString(1, 'abcdef', 6) SetIOMode(1) WriteChr(1, 71)");
  Position(7, 7);
  // Reads switch modes three times from position 1: 'b', then "cd", then the rest of the file as
  // one line, "efG", with no LF at its end.
  Ok("Seek(1, 1) SetIOMode(0) r1 = ReadChr(1) SetIOMode(1) r2 = ReadString(1, 2) SetIOMode(0) r3 = ReadLine(1)");
  EXPECT_EQ(Global("r1"), ZNum('b'));
  EXPECT_EQ(Global("r2"), ZStr("cd"));
  EXPECT_EQ(Global("r3"), ZStr("efG"));
  // A direct Z at 2, a buffered read of 'd' at 3, a buffered Y at 4, then a direct read of all
  // seven bytes from 0.
  Ok("Seek(1, 2) SetIOMode(1) WriteChr(1, 90) SetIOMode(0) r1 = ReadChr(1) WriteChr(1, 89) SetIOMode(1) "
     "Seek(1, 0) r2 = ReadString(1, 7)");
  EXPECT_EQ(Global("r1"), ZNum('d'));
  EXPECT_EQ(Global("r2"), ZStr("abZdYfG"));
  Position(7, 7);
  Ok("CloseFile(1)");
  EXPECT_EQ(Text(dir.Read("x.bin")), "abZdYfG");
}

TEST_F(DosFiles, FlushFileWritesOutBufferedBytes) {
  Open("f.bin", "#MODE_WRITE");
  Ok("WriteString(1, 'hello', 5)");
  Ok("FlushFile(1)");
  // The file is read from disk while still open, so the flush itself wrote the bytes.
  EXPECT_EQ(Text(dir.Read("f.bin")), "hello");
}

// A full device takes nothing: every write reports it, and the position and
// the size stay where the written bytes ended.
TEST_F(DosFiles, ShortWritesOnAFullDeviceGive1005) {
  // Every write to /dev/full fails for want of space.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Ok("OpenFile(1, '/dev/full', #MODE_WRITE)");
  Ok("SetIOMode(#IO_UNBUFFERED)");
  ExpectErrors({
      {"WriteChr(1, 1)", 1005},
      {"WriteShort(1, 1)", 1005},
      {"WriteInt(1, 1)", 1005},
      {"WriteFloat(1, 1)", 1005},
      {"WriteLine(1, 'abc')", 1005},
      {"WriteLine(1, '')", 1005},
      {"WriteString(1, 'abc', 2)", 1005},
  });
  // Nothing written moved the position or the size.
  Position(0, 0);
  // Buffered bytes that cannot be written out are reported when they leave
  // the buffer: by a large write, a flush, a seek or the close.
  Ok("SetIOMode(#IO_BUFFERED)");
  // Small buffered writes succeed at once; their failure shows only when the bytes leave the
  // buffer.
  Ok("WriteString(1, 'abc', 3)");
  ExpectError("FlushFile(1)", 1005);
  // After each failure the next small write succeeds again, so the handle stays usable.
  Ok("WriteChr(1, 1)");
  ExpectError("Seek(1, 0)", 1005);
  ExpectError("WriteString(1, " + Quote(std::string(5000, 'z')) + ", 5000)", 1005);
  Ok("WriteChr(1, 1)");
  ExpectError("CloseFile(1)", 1005);
  // A close that fails still removes the handle.
  ExpectError("FilePos(1)", 1178);
}

// The largest position a file may have is 2^31 - 1: a write that would pass
// it writes what fits, reports 1005 and leaves position and size at the end
// of what was written.
TEST_F(DosFiles, WritesStopAtTheLargestPosition) {
  std::string path = dir.File("big.bin");
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // A sparse file of 2^31 - 3 = 2147483645 bytes, two bytes short of the largest position.
  ASSERT_EQ(ftruncate(fd, off_t(INT32_MAX) - 2), 0);
  close(fd);
  for (const char* mode : {"#IO_UNBUFFERED", "#IO_BUFFERED"}) {
    SCOPED_TRACE(mode);
    Ok(std::string("SetIOMode(") + mode + ")");
    Open("big.bin", "#MODE_READWRITE");
    Position(0, 2147483645);
    Ok("Seek(1, #EOF)");
    // Of "abcd" only "ab" fits, up to 2147483647; the write still fails with 1005.
    ExpectError("WriteString(1, 'abcd', 4)", 1005);
    Position(2147483647, 2147483647);
    // At the largest position even one byte does not fit.
    ExpectError("WriteChr(1, 1)", 1005);
    Position(2147483647, 2147483647);
    ExpectError("ReadChr(1)", 1241);
    Ok("Seek(1, 2147483645)");
    // The two bytes that fit were written.
    ExpectValue("ReadString(1, 2)", ZStr("ab"));
    Ok("CloseFile(1)");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(INT32_MAX));
    // The size goes back to 2147483645 for the next mode.
    ASSERT_EQ(truncate(path.c_str(), off_t(INT32_MAX) - 2), 0);
  }
  // A file too long for a 32-bit position is refused.
  ASSERT_EQ(truncate(path.c_str(), off_t(INT32_MAX) + 10), 0);
  ExpectError("OpenFile(1, " + Quote(path) + ", #MODE_READWRITE)", 1045);
  ExpectError("OpenFile(1, " + Quote(path) + ")", 1045);
}

// The standard reflected CRC-32, bit by bit.
uint32_t ReferenceCrc(const Bytes& bytes) {
  // Starts with all ones and inverts at the end; 0u - (crc & 1u) is all ones when the low bit is
  // set, so the polynomial is applied only then.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST_F(DosFiles, CRC32OfWholeFiles) {
  dir.Write("nine.txt", {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
  dir.Write("empty.bin", {});
  Bytes large(200000);
  for (size_t i = 0; i < large.size(); i++) large[i] = uint8_t(i * 7 + (i >> 9));
  dir.Write("large.bin", large);
  // 3421780262 is 0xCBF43926, the well-known CRC-32 of "123456789".
  ExpectValue("CRC32(" + Path("nine.txt") + ")", ZNum(3421780262.0));
  // An empty file gives 0: all ones, inverted.
  ExpectValue("CRC32(" + Path("empty.bin") + ")", ZNum(0));
  ExpectValue("CRC32(" + Path("large.bin") + ")", ZNum(double(ReferenceCrc(large))));
  Errors({{"CRC32('')", 1055}, {"CRC32(" + Path("none") + ")", 1045}, {"CRC32(" + Quote(dir.path()) + ")", 1045}});
  // The failure on the folder records the folder's path as the named file.
  EXPECT_STREQ(vmEngine.ErrorArgText, dir.path().c_str());
}

TEST_F(DosFiles, TemporaryNamesLieInsideTheTemporaryDirectoryAndGoAtTheEnd) {
  Ok("a = GetTempFileName() b = GetTempFileName() OpenFile(1, a, #MODE_WRITE) WriteLine(1, 'x') CloseFile(1)");
  std::string a = GlobalBytes("a").s, b = GlobalBytes("b").s;
  std::string t = std::string(TemporaryDirectory()) + "/";
  ASSERT_EQ(a.compare(0, t.size(), t), 0) << a;
  ASSERT_EQ(b.compare(0, t.size(), t), 0) << b;
  EXPECT_NE(a, b);
  // No further slash after the directory: the names lie directly inside it.
  EXPECT_EQ(a.find('/', t.size()), std::string::npos);
  // A file the script put into T: by a name of its own stays.
  std::string own = t + "own.txt";
  Ok("OpenFile(2, " + Quote(own) + ", #MODE_WRITE) CloseFile(2)");
  // GetTempFileName takes no argument.
  ExpectError("GetTempFileName(1)", 1192);
  // Closing the library removes the files of the names it gave.
  CloseDosLibrary(L);
  EXPECT_EQ(access(a.c_str(), F_OK), -1);
  // b was never opened, so only a, which was written and closed, shows that the removal happened.
  EXPECT_EQ(access(b.c_str(), F_OK), -1);
  // A file the script named itself stays, although it lies in the same directory.
  EXPECT_EQ(access(own.c_str(), F_OK), 0);
}

TEST_F(DosFiles, TemporaryNamesNeedTheTemporaryDirectory) {
  // With the directory gone the command fails with 1052.
  RemoveTemporaryDirectory();
  ExpectError("GetTempFileName()", 1052);
}

TEST_F(DosFiles, TheCleanUpClosesEveryFile) {
  Open("e.bin", "#MODE_WRITE");
  Ok("WriteString(1, 'end', 3)");
  CloseDosLibrary(L);
  // No open file is left on the handle list.
  EXPECT_EQ(FileHandleList, nullptr);
  // The buffered "end" reached the file when the library closed.
  EXPECT_EQ(Text(dir.Read("e.bin")), "end");
  CloseDosLibrary(L);  // twice is harmless
}

// With ExitOnError off a failing command gives no results and the script
// goes on with the handle as it was.
TEST_F(DosFiles, AFailedCommandLeavesTheHandleAsItWas) {
  dir.Write("h.bin", {1, 2, 3});
  Open("h.bin", "#MODE_READ");
  zvBroker.ExitOnError = 0;
  // From position 1 two bytes are left: the Int (4 bytes) and the 5-byte string fail and give
  // nothing, while FilePos and ReadChr still see position 1.
  Ok("Seek(1, 1) a = ReadInt(1) b = ReadString(1, 5) c = FilePos(1) d = ReadChr(1)");
  EXPECT_EQ(Global("a"), ZNil());
  EXPECT_EQ(Global("b"), ZNil());
  EXPECT_EQ(Global("c"), ZNum(1));
  EXPECT_EQ(Global("d"), ZNum(2));
}

// A file linked into the applet opens for reading by its listed name.
TEST_F(DosFiles, OpenFileReadsALinkedFileByItsName) {
  // The linked file lies at offset 4 for 11 bytes, "line1\nline2"; the bytes around it are not
  // part of it.
  Bytes applet = {'J', 'U', 'N', 'K', 'l', 'i', 'n', 'e', '1', '\n', 'l', 'i', 'n', 'e', '2', 'X', 'X'};
  dir.Write("app.zva", applet);
  // Static, and cleared with memset, so the state lives on after the registry takes its address.
  static zvPlayerState state;
  std::memset(&state, 0, sizeof state);
  std::snprintf(state.scriptFile, sizeof state.scriptFile, "%s", dir.File("app.zva").c_str());
  char names[] = "Data/Text.TXT";
  // The entry list ends with an entry whose name is null.
  zvLinkedFileEntry entries[] = {{names, 4, 11}, {nullptr, 0, 0}};
  state.linkedFiles = entries;
  SetRegistryPointer(L, "clargs", &state);
  // The script's lower-case name finds the entry listed as "Data/Text.TXT".
  Ok("OpenFile(1, 'data/text.txt') a = ReadLine(1) b = ReadLine(1) c = Eof(1) d = FileLength(1)");
  EXPECT_EQ(Global("a"), ZStr("line1"));
  EXPECT_EQ(Global("b"), ZStr("line2"));
  EXPECT_EQ(Global("c"), ZNum(1));
  // The length is the entry's 11 bytes, not the applet file's 17.
  EXPECT_EQ(Global("d"), ZNum(11));
  // Only reading takes the linked file: writing names a plain file.
  char cwd[4096];
  // The current directory is saved, because the write below names a relative path inside dir.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // For writing the linked file is ignored, so the missing data folder makes the open fail.
  ExpectError("OpenFile(2, 'data/text.txt', #MODE_WRITE)", 1045);
  ASSERT_EQ(mkdir("data", 0700), 0);
  Ok("OpenFile(2, 'data/text.txt', #MODE_WRITE) WriteLine(2, 'own') CloseFile(2)");
  // The working directory comes back before the checks, so a failing check cannot leave the
  // process elsewhere.
  EXPECT_EQ(chdir(cwd), 0);
  EXPECT_EQ(Text(dir.Read("data/text.txt")), "own\n");
  // Cleared so that nothing after this test reaches the stack-held entry list through the
  // registry.
  SetRegistryPointer(L, "clargs", nullptr);
}

// The player program itself: the commands are there, a missing handle is
// reported with its number, and what a script leaves in a buffer reaches its
// file when the player ends.
TEST(DosFilesInThePlayer, BufferedBytesReachTheFileAtTheEnd) {
  TempDir dir;
  std::string out = dir.File("out.txt");
  std::string source = "OpenFile(1, " + Quote(out) + ", 1006)\n" +
                       "WriteLine(1, 'kept')\n"
                       "AllocMem(1, 4)\n"
                       "Poke(1, 0, $41424344)\n"
                       "WriteMem(1, 1, 4)\n"
                       "local t = GetTempFileName()\n"
                       "local c = ReadChr(5)\n";
  WriteFileBytes(dir.File("d.zva"), SimpleApplet(source, "d.zvs"));
  PlayerRun run = RunPlayerProgram({dir.File("d.zva"), "-DEBUGDEVICE", "1"});
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.output, "@_zverror7:d.zvs*Could not find file handle 5!\n");
  // The line and the four memory bytes were still buffered when the script failed, and reached the
  // file when the player ended.
  EXPECT_EQ(Text(dir.Read("out.txt")), "kept\nABCD");
}

}  // namespace
