// The file handle: plain files, sub-file views, buffered and unbuffered
// transfers, byte-order helpers, sub-file names and copying.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "player/linked_file_names.h"
#include "platform/files/chunk_file.h"
#include "player/player_state.h"
#include "player/runtime.h"
#include "player/support/temp_dir.h"
#include "vm/api.h"
#include "vm/aux.h"
#include "vm/state.h"

namespace {

// Byte i is i*7 + i/251 cut to 8 bits; for example, i=300 gives 2101 mod 256 = 53. The i/251 term
// shifts the sequence every 251 bytes, so bytes 256 apart differ and a read from a wrong offset is
// caught.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(i * 7 + i / 251);
  return v;
}

// For example, (1000, 500, "/t/h") gives ":::chunk1000:500*.bin@/t/h", a read-only window of 500
// bytes starting at byte 1000 of /t/h.
std::string ViewName(int64_t offset, int64_t size, const std::string& host) {
  return ":::chunk" + std::to_string(offset) + ":" + std::to_string(size) + "*.bin@" + host;
}

class ChunkFileTest : public testing::Test {
 protected:
  // Every test starts with host.bin holding the 20000 Pattern bytes, and host holds its path.
  void SetUp() override { host = dir.Write("host.bin", bytes); }
  TempDir dir;
  std::vector<uint8_t> bytes = Pattern(20000);
  std::string host;
};

TEST_F(ChunkFileTest, PlainFileKnowsItsSizeAndEnd) {
  zvChunkFile* f = OpenChunkFile(host.c_str(), ZV_FILE_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->size, 20000);
  EXPECT_EQ(f->isView, 0);
  std::vector<uint8_t> got(30000);
  // A read larger than the file returns only what is left. After it the file reports its end, and
  // a single byte reads as -1.
  EXPECT_EQ(ReadChunkFile(f, got.data(), 30000), 20000);
  got.resize(20000);
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(IsChunkFileAtEnd(f));
  EXPECT_EQ(GetChunkFileByte(f), -1);
  CloseChunkFile(f);
}

// The view covers host bytes 1000 to 1499. Mode 1 seeks to an absolute position and returns the
// position before the seek: 1, after one byte was read. From 490, a read of 100 gives only the 10
// bytes left in the view.
TEST_F(ChunkFileTest, ViewReadsStopAtItsEnd) {
  const int32_t O = 1000, S = 500;
  zvChunkFile* f = OpenChunkFile(ViewName(O, S, host).c_str(), ZV_FILE_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->isView, 1);
  EXPECT_EQ(f->size, S);
  EXPECT_EQ(GetChunkFileByte(f), bytes[O]);
  EXPECT_EQ(SeekChunkFile(f, S - 10, 1), 1);
  uint8_t got[100];
  EXPECT_EQ(ReadChunkFile(f, got, 100), 10);
  EXPECT_EQ(0, std::memcmp(got, &bytes[O + S - 10], 10));
  EXPECT_EQ(GetChunkFileByte(f), -1);
  EXPECT_TRUE(IsChunkFileAtEnd(f));
  EXPECT_EQ(SeekChunkFile(f, 0, 1), S);
  EXPECT_EQ(ReadChunkFileBuffered(f, got, 100), 100);
  EXPECT_EQ(0, std::memcmp(got, &bytes[O], 100));
  CloseChunkFile(f);
}

// Mode 2 counts from the view's end, mode 1 is absolute and mode 0 is relative. Every result is
// clamped to [0, S] without overflow: {100,-10,2} lands at 290, {100,20,0} at 120, and
// {250,INT32_MAX,0} at S. The returned value is always the start position, and at S a byte reads
// as -1.
TEST_F(ChunkFileTest, ViewSeeksAreClampedToTheView) {
  const int32_t S = 300;
  zvChunkFile* f = OpenChunkFile(ViewName(5000, S, host).c_str(), ZV_FILE_READ);
  ASSERT_NE(f, nullptr);
  struct Case {
    int32_t start, offset;
    int mode;
    int32_t expected;
  } cases[] = {
      {100, 0, 2, S},       {100, -10, 2, S - 10}, {100, 50, 2, S},   {100, -1000, 2, 0},
      {100, 500, 1, S},     {100, -1, 1, 0},       {100, 20, 0, 120}, {100, -200, 0, 0},
      {100, 1 << 30, 0, S}, {100, INT32_MIN, 1, 0}, {250, INT32_MAX, 0, S},
  };
  for (const Case& c : cases) {
    SeekChunkFile(f, c.start, 1);
    EXPECT_EQ(SeekChunkFile(f, c.offset, c.mode), c.start) << c.offset << " mode " << c.mode;
    EXPECT_EQ(f->position, c.expected) << c.offset << " mode " << c.mode;
    int32_t b = GetChunkFileByte(f);
    EXPECT_EQ(b, c.expected < S ? bytes[5000 + c.expected] : -1);
  }
  CloseChunkFile(f);
}

// A plain file does not clamp. A relative seek to -1 fails with -1 and keeps position 10. Seeking
// 1 from the end returns 11, the position after the byte read at 10, and lands on byte 19999.
TEST_F(ChunkFileTest, PlainFileRefusesSeeksBeforeItsStart) {
  zvChunkFile* f = OpenChunkFile(host.c_str(), ZV_FILE_READ);
  ASSERT_NE(f, nullptr);
  SeekChunkFile(f, 10, 1);
  EXPECT_EQ(SeekChunkFile(f, -11, 0), -1);
  EXPECT_EQ(f->position, 10);
  EXPECT_EQ(GetChunkFileByte(f), bytes[10]);
  EXPECT_EQ(SeekChunkFile(f, -1, 2), 11);
  EXPECT_EQ(GetChunkFileByte(f), bytes[19999]);
  CloseChunkFile(f);
}

// Buffered and unbuffered reads, single bytes and seeks in any order read
// what a plain copy of the bytes says, in a view and in a plain file.
TEST_F(ChunkFileTest, MixedReadsAndSeeksMatchTheBytes) {
  // A plain file is checked as a window at offset 0 of 20000 bytes, so both targets compare
  // against bytes[offset + pos].
  struct Target {
    std::string name;
    int32_t offset, size;
  } targets[] = {{host, 0, 20000}, {ViewName(777, 9000, host), 777, 9000}};
  for (const Target& t : targets) {
    zvChunkFile* f = OpenChunkFile(t.name.c_str(), ZV_FILE_READ);
    ASSERT_NE(f, nullptr);
    // The fixed seed makes the same sequence of operations run each time, so a failing step can be
    // reproduced.
    std::mt19937 rng(12345);
    int64_t pos = 0;
    std::vector<uint8_t> buf(9000);
    for (int step = 0; step < 3000; step++) {
      int op = int(rng() % 4);
      // n is drawn below 40 or below 6000, chosen by another draw. This mixes small reads with
      // large ones.
      int32_t n = int32_t(rng() % (rng() % 2 ? 40 : 6000));
      int64_t left = t.size - pos > 0 ? t.size - pos : 0;
      // Reads stop at the target's end, so the expected count is n capped at the bytes left.
      int64_t expectN = n < left ? n : left;
      if (op == 0 || op == 1) {
        int32_t got = op == 0 ? ReadChunkFile(f, buf.data(), n) : ReadChunkFileBuffered(f, buf.data(), n);
        ASSERT_EQ(got, expectN) << t.name << " step " << step;
        ASSERT_EQ(0, std::memcmp(buf.data(), &bytes[t.offset + pos], size_t(got)));
        pos += got;
      } else if (op == 2) {
        int32_t b = GetChunkFileByte(f);
        ASSERT_EQ(b, pos < t.size ? bytes[t.offset + pos] : -1) << step;
        if (pos < t.size) pos++;
      } else {
        int32_t target = int32_t(rng() % uint32_t(t.size));
        // Seeks stay inside the target, and each returns the position tracked before it.
        ASSERT_EQ(SeekChunkFile(f, target, 1), pos);
        pos = target;
      }
      // Every kind of operation must leave position equal to the model's pos, so reads, single
      // bytes and seeks share one position.
      ASSERT_EQ(f->position, pos);
    }
    CloseChunkFile(f);
  }
}

TEST_F(ChunkFileTest, ViewNamesThatDoNotOpen) {
  std::string h = host;
  const std::string bad[] = {
      ":::chunk-1:10*.bin@" + h,          // negative offset
      ":::chunk10:-5*.bin@" + h,          // negative size
      ":::chunk2147483648:1*.bin@" + h,   // offset beyond 32 bits
      ":::chunk0:99999999999*.bin@" + h,  // size beyond 32 bits
      ":::chunk0:20001*.bin@" + h,        // larger than the host file
      ":::chunk19990:11*.bin@" + h,       // reaches past the host file
      ":::chunk0:10*.bin",                // no host part
      ":::chunk0:10*.bin@",               // empty host part
      ":::chunk0:10",                     // nothing after the size
      ":::chunk0:10x@" + h,               // junk after the size
      ":::chunk:10*.bin@" + h,            // no offset
      ":::chunk0*.bin@" + h,              // no size
      ":::chunk0:10*.bin@" + h + ".missing",
  };
  for (const std::string& name : bad) EXPECT_EQ(OpenChunkFile(name.c_str(), ZV_FILE_READ), nullptr) << name;
  // The "*" part may be absent or carry no extension. A view may end exactly at the host's end
  // (19990 + 10 = 20000), and a view of size 0 may start there.
  const std::string good[] = {":::chunk0:10*.bin@" + h, ":::chunk19990:10@" + h, ":::chunk20000:0*@" + h};
  for (const std::string& name : good) {
    zvChunkFile* f = OpenChunkFile(name.c_str(), ZV_FILE_READ);
    EXPECT_NE(f, nullptr) << name;
    // CloseChunkFile is called even when the open failed, so it is given a null pointer in that
    // case.
    CloseChunkFile(f);
  }
}

TEST_F(ChunkFileTest, ViewsOpenOnlyForReading) {
  std::string name = ViewName(0, 10, host);
  // Write and read-write modes refuse views. Any other mode value, 7 here, opens the view for
  // reading, and the host file stays unchanged.
  EXPECT_EQ(OpenChunkFile(name.c_str(), ZV_FILE_WRITE), nullptr);
  EXPECT_EQ(OpenChunkFile(name.c_str(), ZV_FILE_READWRITE), nullptr);
  zvChunkFile* f = OpenChunkFile(name.c_str(), 7);  // any other mode reads
  ASSERT_NE(f, nullptr);
  CloseChunkFile(f);
  EXPECT_EQ(dir.Read("host.bin"), bytes);
}

TEST_F(ChunkFileTest, DirectoriesAndMissingFilesDoNotOpen) {
  // A directory, a missing file and a null name all give nullptr.
  EXPECT_EQ(OpenChunkFile(dir.path().c_str(), ZV_FILE_READ), nullptr);
  EXPECT_EQ(OpenChunkFile(dir.File("none").c_str(), ZV_FILE_READ), nullptr);
  EXPECT_EQ(OpenChunkFile(nullptr, ZV_FILE_READ), nullptr);
}

TEST_F(ChunkFileTest, WritesAndReadsBackInBothByteOrders) {
  std::string path = dir.File("out.bin");
  zvChunkFile* f = OpenChunkFile(path.c_str(), ZV_FILE_WRITE);
  ASSERT_NE(f, nullptr);
  // A file opened for writing reports size -1.
  EXPECT_EQ(f->size, -1);
  WriteBE32(f, 0x11223344u);
  WriteBE16(f, 0xFFFEu);
  // Only the low byte of the value is written, and that byte is returned.
  EXPECT_EQ(PutChunkFileByte(f, 0x1AB), 0xAB);
  EXPECT_EQ(WriteChunkFile(f, "xyz", 3), 3);  // after the buffered bytes
  std::vector<uint8_t> big = Pattern(10000);
  EXPECT_EQ(WriteChunkFileBuffered(f, big.data(), 10000), 10000);
  EXPECT_EQ(WriteChunkFileBuffered(f, "\x01\x02", 2), 2);
  // 4 + 2 + 1 + 3 + 10000 + 2 = 10012 bytes written, with buffered and unbuffered writes kept in
  // order.
  EXPECT_EQ(f->position, 4 + 2 + 1 + 3 + 10000 + 2);
  // Seeking from the real end of a file opened for writing.
  EXPECT_EQ(SeekChunkFile(f, -2, 2), 10012);
  // The seek returns 10012, the position before it, and lands on 10010. The next write replaces
  // the 0x01 there with 0x09 and keeps the final 0x02.
  EXPECT_EQ(f->position, 10010);
  EXPECT_EQ(WriteChunkFile(f, "\x09", 1), 1);
  EXPECT_EQ(FlushChunkFile(f), 0);
  CloseChunkFile(f);

  std::vector<uint8_t> expected = {0x11, 0x22, 0x33, 0x44, 0xFF, 0xFE, 0xAB, 'x', 'y', 'z'};
  expected.insert(expected.end(), big.begin(), big.end());
  expected.push_back(0x09);
  expected.push_back(0x02);
  EXPECT_EQ(dir.Read("out.bin"), expected);

  f = OpenChunkFile(path.c_str(), ZV_FILE_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadBE32(f), 0x11223344);
  // The 16-bit reads sign-extend: 0xFFFE reads as -2.
  EXPECT_EQ(ReadBE16(f), -2);
  SeekChunkFile(f, 0, 1);
  EXPECT_EQ(ReadLE32(f), 0x44332211);
  // Read little-endian, bytes FF FE give 0xFEFF, which sign-extends to -257.
  EXPECT_EQ(ReadLE16(f), int32_t(int16_t(0xFEFF)));
  CloseChunkFile(f);
}

// Reading and writing share one position, so the put after one byte lands at position 1.
// Read-write mode keeps the rest of the file and its size, and creates a missing file empty.
TEST_F(ChunkFileTest, ReadWriteModeKeepsTheFileAndCreatesMissingOnes) {
  zvChunkFile* f = OpenChunkFile(host.c_str(), ZV_FILE_READWRITE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetChunkFileByte(f), bytes[0]);
  EXPECT_EQ(PutChunkFileByte(f, 0x5A), 0x5A);  // at position 1
  CloseChunkFile(f);
  std::vector<uint8_t> after = dir.Read("host.bin");
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_EQ(after[1], 0x5A);
  EXPECT_EQ(after[2], bytes[2]);
  f = OpenChunkFile(dir.File("new.bin").c_str(), ZV_FILE_READWRITE);
  ASSERT_NE(f, nullptr);
  CloseChunkFile(f);
  EXPECT_TRUE(dir.Read("new.bin").empty());
}

TEST_F(ChunkFileTest, MissingBytesReadAsAllBitsSet) {
  bytes[100] = 0x12;
  bytes[101] = 0x34;
  dir.Write("host.bin", bytes);
  zvChunkFile* f = OpenChunkFile(ViewName(100, 2, host).c_str(), ZV_FILE_READ);
  ASSERT_NE(f, nullptr);
  // The view holds only 0x12 0x34. Bytes past the view's end read as 0xFF, so the BE32 read gives
  // 0x1234FFFF. At the end, BE16 gives 0xFFFF, sign-extended to -1.
  EXPECT_EQ(uint32_t(ReadBE32(f)), 0x1234FFFFu);
  EXPECT_EQ(ReadBE16(f), -1);
  SeekChunkFile(f, 1, 1);
  // From position 1, the low byte is 0x34 and the missing high byte is 0xFF.
  EXPECT_EQ(ReadLE16(f), int32_t(int16_t(0xFF34)));
  CloseChunkFile(f);
}

// ---- Sub-file names ---------------------------------------------------------------------

class ChunkNameTest : public testing::Test {
 protected:
  void SetUp() override {
    // Zeroing leaves linkedImageBase at 0 and no linked files. The script file becomes the host
    // part of every built name.
    std::memset(&state, 0, sizeof state);
    std::snprintf(state.scriptFile, sizeof state.scriptFile, "/work/apps/demo.zva");
  }
  // Build expects BuildChunkFileName to return 0 and gives back the built name.
  std::string Build(const char* name, int64_t offset, int64_t size) {
    char out[ZV_CHUNK_NAME_SIZE];
    EXPECT_EQ(BuildChunkFileName(name, out, sizeof out, offset, size, &state), 0);
    return out;
  }
  zvPlayerState state;
};

// The extension comes from the last dot after any '/' or ':', stops at '@', and is cut to
// ZV_CHUNK_EXTENSION_MAX - 1 characters. linkedImageBase is added to the offset, so 1000 + 24 =
// 1024.
TEST_F(ChunkNameTest, NamesCarryOffsetSizeExtensionAndHost) {
  EXPECT_EQ(Build("pics/photo.jpg", 120, 4000), ":::chunk120:4000*.jpg@/work/apps/demo.zva");
  EXPECT_EQ(Build("README", 5, 6), ":::chunk5:6*@/work/apps/demo.zva");
  EXPECT_EQ(Build("dir.d/file", 5, 6), ":::chunk5:6*@/work/apps/demo.zva");
  EXPECT_EQ(Build("Data:pic.iff", 5, 6), ":::chunk5:6*.iff@/work/apps/demo.zva");
  EXPECT_EQ(Build("a.b@c.png", 5, 6), ":::chunk5:6*.png@/work/apps/demo.zva");
  EXPECT_EQ(Build("odd.p@g", 5, 6), ":::chunk5:6*.p@/work/apps/demo.zva");
  std::string longExt = Build(("x." + std::string(200, 'e')).c_str(), 1, 2);
  EXPECT_EQ(longExt, ":::chunk1:2*." + std::string(ZV_CHUNK_EXTENSION_MAX - 1, 'e') + "@/work/apps/demo.zva");
  state.linkedImageBase = 1000;
  EXPECT_EQ(Build("a.mod", 24, 8), ":::chunk1024:8*.mod@/work/apps/demo.zva");
}

TEST_F(ChunkNameTest, ANameThatDoesNotFitIsRefused) {
  char out[30];  // the name needs 37 bytes and its terminator
  // A name that does not fit gives -1 and leaves out as an empty string.
  EXPECT_EQ(BuildChunkFileName("a.jpg", out, sizeof out, 1, 2, &state), -1);
  EXPECT_STREQ(out, "");
}

// With base 100, offset 50 names host bytes 150 to 179. 480 + 100 + 30 = 610 runs past the
// 600-byte host, and -200 + 100 is negative, so neither name opens.
TEST_F(ChunkNameTest, BuiltNamesOpenTheLinkedBytes) {
  TempDir dir;
  std::vector<uint8_t> bytes = Pattern(600);
  std::string host = dir.Write("app.zva", bytes);
  std::snprintf(state.scriptFile, sizeof state.scriptFile, "%s", host.c_str());
  state.linkedImageBase = 100;
  std::string name = Build("image.png", 50, 30);
  zvChunkFile* f = OpenChunkFile(name.c_str(), ZV_FILE_READ);
  ASSERT_NE(f, nullptr);
  uint8_t got[64];
  EXPECT_EQ(ReadChunkFile(f, got, 64), 30);
  EXPECT_EQ(0, std::memcmp(got, &bytes[150], 30));
  CloseChunkFile(f);
  // Offsets that leave the host file give names that do not open.
  EXPECT_EQ(OpenChunkFile(Build("x.png", 480, 30).c_str(), ZV_FILE_READ), nullptr);
  EXPECT_EQ(OpenChunkFile(Build("x.png", -200, 30).c_str(), ZV_FILE_READ), nullptr);
}

// ---- File-name arguments ------------------------------------------------------------------

TEST_F(ChunkNameTest, FileNameArgumentsFindLinkedFilesWithoutRegardToCase) {
  // A name is returned unchanged until the "clargs" registry pointer is set and linkedFiles is
  // non-null. The table ends at the entry with a null name. Matching ignores case but needs the
  // whole name, so "music.mo" finds nothing. A match uses the table entry's offset, size and
  // spelling: ".PNG" stays in capitals. An embedded zero ends the name.
  VmThread* L = VmOpen();
  ASSERT_NE(L, nullptr);
  zvLinkedFileEntry table[] = {{"Gfx/Logo.PNG", 40, 100}, {"music.mod", 140, 9}, {nullptr, 0, 0}};
  VmPushString(L, "gfx/logo.png");
  EXPECT_STREQ(CheckFileNameArg(L, 1), "gfx/logo.png");  // no player state yet
  SetRegistryPointer(L, "clargs", &state);
  EXPECT_STREQ(CheckFileNameArg(L, 1), "gfx/logo.png");  // no linked files
  state.linkedFiles = table;
  EXPECT_STREQ(CheckFileNameArg(L, 1), ":::chunk40:100*.PNG@/work/apps/demo.zva");
  VmPushString(L, "MUSIC.MOD");
  EXPECT_STREQ(CheckFileNameArg(L, 2), ":::chunk140:9*.mod@/work/apps/demo.zva");
  VmPushString(L, "music.mo");
  EXPECT_STREQ(CheckFileNameArg(L, 3), "music.mo");
  VmPushStringLen(L, "music.mod\0x", 11);  // an embedded zero is another name
  EXPECT_STREQ(CheckFileNameArg(L, 4), "music.mod");
  VmClose(L);
}

// ---- Copying ----------------------------------------------------------------------------

TEST_F(ChunkFileTest, CopiesViewsAndFiles) {
  // A view copies only its own bytes, 300 to 17299. An empty source gives an empty copy.
  EXPECT_EQ(CopyFileData(ViewName(300, 17000, host).c_str(), dir.File("copy.bin").c_str()), 0);
  EXPECT_EQ(dir.Read("copy.bin"), std::vector<uint8_t>(bytes.begin() + 300, bytes.begin() + 17300));
  EXPECT_EQ(CopyFileData(host.c_str(), dir.File("whole.bin").c_str()), 0);
  EXPECT_EQ(dir.Read("whole.bin"), bytes);
  dir.Write("empty.bin", {});
  EXPECT_EQ(CopyFileData(dir.File("empty.bin").c_str(), dir.File("empty2.bin").c_str()), 0);
  EXPECT_TRUE(dir.Read("empty2.bin").empty());
}

// A missing source gives 1045 and an unwritable destination gives 1052. Either way, the failing
// path is left in ErrorArgText. A view name as destination also gives 1052.
TEST_F(ChunkFileTest, CopyFailuresNameTheFile) {
  std::string missing = dir.File("missing.bin");
  EXPECT_EQ(CopyFileData(missing.c_str(), dir.File("x.bin").c_str()), 1045);
  EXPECT_STREQ(vmEngine.ErrorArgText, missing.c_str());
  std::string unwritable = dir.File("no/such/dir/x.bin");
  EXPECT_EQ(CopyFileData(host.c_str(), unwritable.c_str()), 1052);
  EXPECT_STREQ(vmEngine.ErrorArgText, unwritable.c_str());
  EXPECT_EQ(CopyFileData(host.c_str(), ":::chunk0:1*@x"), 1052);
}

}  // namespace

// A file that goes on past the largest position (a device) gives a read
// error when a read reaches that position, buffered or not; a regular file
// that ends exactly there reads to its end. The reads start 10 bytes before
// the largest position and ask for 100.
TEST(ChunkFileKinds, ThePlayersOwnReadsTakeRegularFilesOnlyTheScriptsAnyFile) {
  // ZV_FILE_READ opens only regular files and views of them. ZV_FILE_READ_ANY also opens a FIFO
  // and /dev/zero, but neither mode opens a directory.
  TempDir dir;
  std::string regular = dir.Write("plain.bin", {1, 2, 3});
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A writer is held open, so that no open below can wait for one.
  int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  struct Case {
    std::string name;
    int mode;
    bool opens;
  } cases[] = {
    {regular, ZV_FILE_READ, true},
    {fifo, ZV_FILE_READ, false},
    {dir.path(), ZV_FILE_READ, false},
    {"/dev/zero", ZV_FILE_READ, false},
    {":::chunk0:1@" + fifo, ZV_FILE_READ, false},
    {":::chunk0:1@" + regular, ZV_FILE_READ, true},
    {regular, ZV_FILE_READ_ANY, true},
    {fifo, ZV_FILE_READ_ANY, true},
    {"/dev/zero", ZV_FILE_READ_ANY, true},
    {dir.path(), ZV_FILE_READ_ANY, false},
  };
  for (const Case& c : cases) {
    zvChunkFile* f = OpenChunkFile(c.name.c_str(), c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << c.name << " mode " << c.mode;
    if (f == nullptr) continue;
    // What opens reads as usual: nothing was left non-blocking.
    EXPECT_EQ(fcntl(f->fd, F_GETFL) & O_NONBLOCK, 0) << c.name;
    CloseChunkFile(f);
  }
  close(writer);
}

// ftruncate makes the file INT32_MAX bytes long without writing data. From position INT32_MAX -
// 10, only 10 bytes are left, while /dev/zero keeps going.
TEST(ChunkFileLimit, AReadThatReachesTheLargestPositionOfAnEndlessFileFails) {
  TempDir dir;
  std::string sparse = dir.File("sparse.bin");
  {
    std::FILE* f = std::fopen(sparse.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), INT32_MAX), 0);  // a hole, no blocks
    std::fclose(f);
  }
  struct Case {
    std::string path;
    bool buffered;
    int32_t expected;
  };
  const Case cases[] = {
      {"/dev/zero", false, -1},
      {"/dev/zero", true, -1},
      {sparse, false, 10},
      {sparse, true, 10},
  };
  for (const Case& c : cases) {
    zvChunkFile* f = OpenChunkFile(c.path.c_str(), ZV_FILE_READ_ANY);
    ASSERT_NE(f, nullptr) << c.path;
    // The seek returns the previous position, 0, so any negative result means it failed.
    ASSERT_GE(SeekChunkFile(f, INT32_MAX - 10, 1), 0) << c.path;
    std::vector<uint8_t> buffer(100);
    int32_t got = c.buffered ? ReadChunkFileBuffered(f, buffer.data(), 100) : ReadChunkFile(f, buffer.data(), 100);
    EXPECT_EQ(got, c.expected) << c.path << (c.buffered ? " buffered" : "");
    CloseChunkFile(f);
  }
}
