// The sample readers and the platform decoders against sox's decoding of
// the same files, and the readers' rules on hand-made files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/sample_file.h"
#include "sound/sound_stream.h"
#include "support/sound_fixtures.h"

namespace {

// One round-trip case: sox synthesizes the file from makeArgs and synth, and the readers must
// report kind, channels and bits and match sox's own decoding within tolerance.
struct SoxCase {
  const char* name;
  const char* file;                   // its extension tells sox the format
  std::vector<std::string> makeArgs;  // sox options before the file name
  std::vector<std::string> synth;     // the synth effect's arguments
  int32_t kind, channels, bits;
  std::vector<std::string> refEffects;  // applied when making the reference
  int32_t tolerance;                    // in sample units
};

// The file decoded by sox to raw signed samples in the host's byte order,
// the layout our readers deliver.
std::vector<uint8_t> SoxReference(const ScratchDir& dir, const std::string& file, int32_t bits,
                                  const std::vector<std::string>& effects) {
  std::string raw = dir.File("reference.raw");
  // The -D switch turns off sox's dither, so reducing a 24-bit file to the 16-bit reference gives
  // a repeatable result rather than added noise. The output file name comes last because sox reads
  // effects after it.
  std::vector<std::string> args = {file, "-D", "-t", "raw", "-e", "signed", "-b", std::to_string(bits), raw};
  // Effects follow the output name. For example, "remix 1 2" keeps only the first two of four
  // channels, which is what the reader is expected to deliver.
  args.insert(args.end(), effects.begin(), effects.end());
  // An empty vector signals failure; the caller asserts that the reference is not empty.
  if (!RunSox(args)) return {};
  return ReadWholeFile(raw);
}

// i counts samples, not bytes. 8-bit data is read as a signed byte, and every other width as a
// host-order 16-bit word, which covers the only two depths these tests use.
int32_t SampleAt(const std::vector<uint8_t>& pcm, size_t i, int32_t bits) {
  if (bits == 8) return int8_t(pcm[i]);
  int16_t v;
  std::memcpy(&v, &pcm[2 * i], 2);
  return v;
}

// Compares sample by sample after requiring equal byte counts. bad counts every sample outside the
// tolerance, but only the first three are reported one by one.
void ExpectSamePcm(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& ref, int32_t bits, int32_t tolerance,
                   const char* what) {
  ASSERT_EQ(ours.size(), ref.size()) << what;
  // Bytes become samples: 2000 bytes at 16 bits give 1000 samples to compare.
  const size_t n = ours.size() / size_t(bits / 8);
  size_t bad = 0;
  for (size_t i = 0; i < n; i++)
    if (std::abs(SampleAt(ours, i, bits) - SampleAt(ref, i, bits)) > tolerance && bad++ < 3)
      ADD_FAILURE() << what << ": sample " << i << " is " << SampleAt(ours, i, bits) << ", sox gives "
                    << SampleAt(ref, i, bits);
  EXPECT_EQ(bad, 0u) << what;
}

TEST(SoundReader, FilesMadeBySoxReadAsSoxDecodesThem) {
  // WAVE at 8 and 16 bits goes to the own reader; AIFF, FLAC, 24-bit and four-channel WAVE go to
  // the decoder. The 24-bit case allows a difference of 1 because both sides round down to 16 bits
  // independently.
  const std::vector<SoxCase> cases = {
      {"8SVX mono", "a.8svx", {"-r", "8000", "-c", "1", "-b", "8"}, {"sine", "300"}, ZV_SOUND_8SVX, 1, 8, {}, 0},
      {"8SVX stereo", "b.8svx", {"-r", "8000", "-c", "2", "-b", "8"}, {"sine", "300", "sine", "500"},
       ZV_SOUND_8SVX, 2, 8, {}, 0},
      {"WAVE 8-bit mono", "c.wav", {"-r", "11025", "-c", "1", "-b", "8"}, {"sine", "440"}, ZV_SOUND_WAVE, 1, 8, {}, 0},
      {"WAVE 8-bit stereo", "d.wav", {"-r", "11025", "-c", "2", "-b", "8"}, {"sine", "440", "square", "220"},
       ZV_SOUND_WAVE, 2, 8, {}, 0},
      {"WAVE 16-bit mono", "e.wav", {"-r", "22050", "-c", "1", "-b", "16"}, {"sine", "440"}, ZV_SOUND_WAVE, 1, 16,
       {}, 0},
      {"WAVE 16-bit stereo", "f.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"sine", "440", "sawtooth", "110"},
       ZV_SOUND_WAVE, 2, 16, {}, 0},
      {"AIFF through the decoder", "g.aiff", {"-r", "22050", "-c", "2", "-b", "16"}, {"sine", "440", "sine", "660"},
       ZV_SOUND_DECODER, 2, 16, {}, 0},
      {"FLAC through the decoder", "h.flac", {"-r", "32000", "-c", "1", "-b", "16"}, {"sine", "1000"},
       ZV_SOUND_DECODER, 1, 16, {}, 0},
      {"24-bit WAVE through the decoder", "i.wav", {"-r", "48000", "-c", "1", "-b", "24"}, {"sine", "440"},
       ZV_SOUND_DECODER, 1, 16, {}, 1},
      {"four-channel WAVE gives its first two", "j.wav", {"-r", "8000", "-c", "4", "-b", "16"},
       {"sine", "300", "sine", "500", "sine", "700", "sine", "900"}, ZV_SOUND_DECODER, 2, 16, {"remix", "1", "2"}, 0},
      {"long 8-bit WAVE read in several blocks", "l.wav", {"-r", "192000", "-c", "2", "-b", "8"},
       {"sine", "440", "sine", "445"}, ZV_SOUND_WAVE, 2, 8, {}, 0},
      {"long 16-bit WAVE read in one go", "m.wav", {"-r", "192000", "-c", "2", "-b", "16"},
       {"sine", "440", "sine", "445"}, ZV_SOUND_WAVE, 2, 16, {}, 0},
      {"8-bit AIFF through the decoder", "k.aiff", {"-r", "8000", "-c", "1", "-b", "8"}, {"sine", "300"},
       ZV_SOUND_DECODER, 1, 8, {}, 0},
  };
  ScratchDir dir;
  for (const SoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.file);
    // Builds "sox -n <options> file synth 0.3 <waves> vol 0.9": 0.3 s of the tones, scaled to 0.9
    // of full scale.
    std::vector<std::string> args = {"-n"};
    args.insert(args.end(), c.makeArgs.begin(), c.makeArgs.end());
    args.push_back(path);
    args.push_back("synth");
    args.push_back("0.3");
    args.insert(args.end(), c.synth.begin(), c.synth.end());
    args.push_back("vol");
    args.push_back("0.9");
    ASSERT_TRUE(RunSox(args));
    const std::vector<uint8_t> ref = SoxReference(dir, path, c.bits, c.refEffects);
    ASSERT_FALSE(ref.empty());

    // Whole, as a sample.
    zvSampleBuffer* buffer = nullptr;
    uint32_t length = 0;
    int32_t rate = 0, format = -1;
    // The first pass loads the whole file as one sample buffer.
    ASSERT_EQ(LoadSampleFile(path.c_str(), &buffer, &length, &rate, &format), 0);
    EXPECT_EQ(buffer->channels, c.channels);
    EXPECT_EQ(buffer->bits, c.bits);
    EXPECT_EQ(format, SoundFormatCode(c.channels, c.bits));
    // The byte length must be exactly frames times bytesPerFrame.
    EXPECT_EQ(int64_t(length), int64_t(buffer->frames) * buffer->bytesPerFrame);
    ExpectSamePcm(std::vector<uint8_t>(buffer->data, buffer->data + length), ref, c.bits, c.tolerance, "whole");
    FreeSampleBuffer(buffer);

    // In blocks of 1000 frames, as a stream.
    zvSoundStream* s = nullptr;
    // The second pass reads the same file as a stream, with the music flag at 0.
    ASSERT_EQ(OpenSoundStream(path.c_str(), 0, &s), 0);
    EXPECT_EQ(s->kind, c.kind);
    std::vector<uint8_t> blocks, block(1000 * size_t(s->bytesPerFrame));
    int32_t end = 0;
    while (!end) {
      int32_t got = ReadStreamFrames(s, block.data(), 1000, &end);
      blocks.insert(blocks.end(), block.begin(), block.begin() + got * s->bytesPerFrame);
      // Every read before the last must fill all 1000 frames. At 192000 Hz, 0.3 s is 57600 frames,
      // so the long cases take 58 reads and any short read mid-file fails here.
      ASSERT_TRUE(got == 1000 || end);
    }
    // After reading to the end, the position must equal the frame count.
    EXPECT_EQ(s->position, s->frames);
    ExpectSamePcm(blocks, ref, c.bits, c.tolerance, "in blocks");
    CloseStream(s);
  }
}

// 64 frames of a known ramp for hand-made files.
std::vector<uint8_t> Ramp(size_t n) {
  // Byte i is (7i+3) mod 256, so byte 0 is 3 and byte 37 is 6. The pattern lets a test tell which
  // byte ended up where.
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(i * 7 + 3);
  return v;
}

// music is passed as the second argument of OpenSoundStream, and code is the result that call must
// return.
struct OpenCase {
  const char* name;
  std::vector<uint8_t> file;
  int32_t music;
  int32_t code;          // expected open result
  int32_t kind;          // when it opens
  uint32_t frames;       // when it opens
  int32_t channels;
};

TEST(SoundReader, OwnReadersAcceptAndRefuseByTheirRules) {
  const std::vector<uint8_t> body = Ramp(2000);
  std::vector<uint8_t> wave16 = MakeWave(16, 1, 1, 8000, 16, Ramp(100));
  // A RIFF WAVE header followed by a "junk" chunk whose declared size, 0xFFFFFFF0, reaches far
  // beyond the 200 bytes actually in the file.
  std::vector<uint8_t> hugeChunk;
  AppendText(hugeChunk, "RIFF");
  AppendLE32(hugeChunk, 0);
  AppendText(hugeChunk, "WAVE");
  AppendText(hugeChunk, "junk");
  AppendLE32(hugeChunk, 0xFFFFFFF0u);
  hugeChunk.resize(200, 0);
  std::vector<uint8_t> notVhdr = MakeIffSound("8SVX", 8000, 0, -1, body);
  // Offset 12 is the first chunk id after the 12-byte FORM header, so the file starts with VHDX
  // instead of VHDR.
  std::memcpy(&notVhdr[12], "VHDX", 4);
  // Frame counts follow from the bytes present. A stereo 8SVX body of 2000 bytes splits into a
  // 1000-byte left block and a 1000-byte right block, giving 1000 frames. Stereo 16SV gives
  // 2000/2/2 = 500 frames. With 1500 bytes present of a declared 2000, the right block holds 500
  // bytes, so there are 500 frames. With 900 bytes present, the right block is empty, so there are
  // 0 frames. In 24-bit WAVE, 99 bytes give 33 frames. Files refused with the music flag at 1 may
  // still open through the decoder with the flag at 0.
  const std::vector<OpenCase> cases = {
      {"8SVX mono", MakeIffSound("8SVX", 8000, 0, -1, body), 0, 0, ZV_SOUND_8SVX, 2000, 1},
      {"8SVX stereo body of 2000 bytes", MakeIffSound("8SVX", 8000, 0, 6, body), 0, 0, ZV_SOUND_8SVX, 1000, 2},
      {"16SV stereo", MakeIffSound("16SV", 8000, 0, 6, body), 0, 0, ZV_SOUND_16SV, 500, 2},
      {"CHAN other than 6 is mono", MakeIffSound("8SVX", 8000, 0, 2, body), 0, 0, ZV_SOUND_8SVX, 2000, 1},
      {"body cut short: frames of the bytes present", MakeIffSound("8SVX", 8000, 0, -1, body, 5000), 0, 0,
       ZV_SOUND_8SVX, 2000, 1},
      {"stereo body cut short inside the right block", MakeIffSound("8SVX", 8000, 0, 6, Ramp(1500), 2000), 0, 0,
       ZV_SOUND_8SVX, 500, 2},
      {"stereo body cut before the right block", MakeIffSound("8SVX", 8000, 0, 6, Ramp(900), 2000), 0, 0,
       ZV_SOUND_8SVX, 0, 2},
      {"WAVE data cut short", MakeWave(16, 1, 1, 8000, 16, Ramp(100), 100000), 0, 0, ZV_SOUND_WAVE, 50, 1},
      {"WAVE 16-bit", wave16, 0, 0, ZV_SOUND_WAVE, 50, 1},
      // Refused by the own reader: the platform decoder has the last word.
      {"rate 0 as music", MakeIffSound("8SVX", 0, 0, -1, body), 1, 1234, 0, 0, 0},
      {"compressed 8SVX as music", MakeIffSound("8SVX", 8000, 1, -1, body), 1, 1234, 0, 0, 0},
      {"VHDR of 24 bytes as music", MakeIffSound("8SVX", 8000, 0, -1, body, -1, 24), 1, 1234, 0, 0, 0},
      {"first chunk not VHDR as music", notVhdr, 1, 1234, 0, 0, 0},
      {"WAVE fmt of 18 bytes as music", MakeWave(18, 1, 1, 8000, 16, Ramp(100)), 1, 1234, 0, 0, 0},
      {"WAVE data before fmt as music", MakeWave(16, 1, 1, 8000, 16, Ramp(100), -1, true), 1, 1234, 0, 0, 0},
      {"WAVE chunk size past the end as music", hugeChunk, 1, 1234, 0, 0, 0},
      {"WAVE fmt of 18 bytes as a sample", MakeWave(18, 1, 1, 8000, 16, Ramp(100)), 0, 0, ZV_SOUND_DECODER, 50, 1},
      {"WAVE 24-bit as a sample", MakeWave(16, 1, 1, 8000, 24, Ramp(99)), 0, 0, ZV_SOUND_DECODER, 33, 1},
      {"text", std::vector<uint8_t>(100, 'a'), 0, 1065, 0, 0, 0},
      {"empty file as music", {}, 1, 1234, 0, 0, 0},
  };
  ScratchDir dir;
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("f");
    WriteWholeFile(path, c.file);
    zvSoundStream* s = nullptr;
    ASSERT_EQ(OpenSoundStream(path.c_str(), c.music, &s), c.code);
    if (c.code != 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    EXPECT_EQ(s->kind, c.kind);
    EXPECT_EQ(s->frames, c.frames);
    EXPECT_EQ(s->channels, c.channels);
    // dataLength counts only whole frames, so bytes belonging to a partial frame are dropped.
    EXPECT_EQ(s->dataLength, s->frames * uint32_t(s->bytesPerFrame));
    // The read asks for 10 frames more than exist. One call must return exactly frames, even when
    // that is 0, and set end to 1.
    std::vector<uint8_t> all(size_t(s->frames + 10) * size_t(s->bytesPerFrame));
    int32_t end = 0;
    EXPECT_EQ(ReadStreamFrames(s, all.data(), int32_t(s->frames + 10), &end), int32_t(s->frames));
    EXPECT_EQ(end, 1);
    CloseStream(s);
  }
  zvSoundStream* s = nullptr;
  // A file that does not exist fails with its own code.
  EXPECT_EQ(OpenSoundStream(dir.File("missing").c_str(), 0, &s), 1045);
}

TEST(SoundReader, SamplesComeOutInThePlayersLayout) {
  ScratchDir dir;
  // Stereo 8SVX: 4 left samples, then 4 right; read as L, R pairs.
  const std::vector<uint8_t> body = {1, 2, 3, 4, 0xF1, 0xF2, 0xF3, 0xF4};
  WriteWholeFile(dir.File("s.8svx"), MakeIffSound("8SVX", 8000, 0, 6, body));
  // Stereo 16SV: big-endian words, left block then right block.
  const std::vector<uint8_t> body16 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  WriteWholeFile(dir.File("s.16sv"), MakeIffSound("16SV", 8000, 0, 6, body16));
  // 8-bit WAVE: unsigned bytes.
  WriteWholeFile(dir.File("u8.wav"), MakeWave(16, 1, 1, 8000, 8, {0x80, 0xFF, 0x00, 0x7F}));
  // 16-bit WAVE: little-endian words.
  WriteWholeFile(dir.File("s16.wav"), MakeWave(16, 1, 2, 8000, 16, {0x34, 0x12, 0xCD, 0xAB}));
  // 32-bit float WAVE (through the decoder): loud values clip, not wrap.
  std::vector<uint8_t> floats;
  // Float bit patterns are stored little-endian. 1.5 and -1.5 lie outside full scale and must
  // become 32767 and -32768, while 0.5 becomes 16384.
  for (float f : {1.5f, -1.5f, 0.5f}) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    AppendLE32(floats, bits);
  }
  WriteWholeFile(dir.File("f32.wav"), MakeWave(16, 3, 1, 8000, 32, floats));
  struct Case {
    const char* file;
    int32_t bits;
    std::vector<int32_t> samples;
  } cases[] = {
      {"f32.wav", 16, {32767, -32768, 16384}},
      {"s.8svx", 8, {1, -15, 2, -14, 3, -13, 4, -12}},
      {"s.16sv", 16, {0x1234, int16_t(0x9ABC), 0x5678, int16_t(0xDEF0)}},
      {"u8.wav", 8, {0, 127, -128, -1}},  // 0x80 → 0, 0xFF → 127, 0 → -128
      {"s16.wav", 16, {0x1234, int16_t(0xABCD)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    zvSampleBuffer* b = nullptr;
    uint32_t length;
    int32_t rate, format;
    ASSERT_EQ(LoadSampleFile(dir.File(c.file).c_str(), &b, &length, &rate, &format), 0);
    EXPECT_EQ(rate, 8000);
    std::vector<int32_t> samples;
    // The sample count is bytes times 8 over bits; for example, the 8-byte 16SV body gives 4
    // samples.
    for (uint32_t i = 0; i < length * 8 / uint32_t(c.bits); i++)
      samples.push_back(SampleAt(std::vector<uint8_t>(b->data, b->data + length), i, c.bits));
    EXPECT_EQ(samples, c.samples);
    FreeSampleBuffer(b);
  }
}

TEST(SoundReader, ReadsStopAtTheEndAndSeeksStayInside) {
  ScratchDir dir;
  // A rate of 1000 makes one frame a millisecond. Ramp(2000) gives 2000 mono frames, or 1000
  // stereo frames.
  WriteWholeFile(dir.File("m.8svx"), MakeIffSound("8SVX", 1000, 0, -1, Ramp(2000)));
  WriteWholeFile(dir.File("st.8svx"), MakeIffSound("8SVX", 1000, 0, 6, Ramp(2000)));
  for (const char* name : {"m.8svx", "st.8svx"}) {
    SCOPED_TRACE(name);
    zvSoundStream* s = nullptr;
    ASSERT_EQ(OpenSoundStream(dir.File(name).c_str(), 1, &s), 0);
    const uint32_t frames = s->frames;
    std::vector<uint8_t> buf(1000 * size_t(s->bytesPerFrame));
    // Seeking to 10 frames before the end means a request for 1000 frames yields only 10 and sets
    // end.
    SeekStream(s, frames - 10);
    EXPECT_EQ(s->position, frames - 10);
    int32_t end = 0;
    EXPECT_EQ(ReadStreamFrames(s, buf.data(), 1000, &end), 10);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(s->framesRead, 10);
    EXPECT_EQ(s->bytesRead, 10 * s->bytesPerFrame);
    // The last frame: the ramp's last byte of each block.
    const std::vector<uint8_t> ramp = Ramp(2000);
    // buf at 9 frames is the first byte of the tenth frame read. For mono that is ramp byte 1999.
    // For stereo the left sample is byte 999, the end of the left block, and the right sample is
    // byte 1999, the end of the right block.
    EXPECT_EQ(buf[9 * size_t(s->bytesPerFrame)], ramp[frames - 1]);
    if (s->channels == 2) {
      EXPECT_EQ(buf[9 * 2 + 1], ramp[2 * frames - 1]);
    }
    SeekStream(s, frames);  // at the end: the position stays
    EXPECT_EQ(s->position, frames);
    // The seek target stays inside each file: 1500 of 2000 mono frames, or 250 of 1000 stereo
    // frames. Position 1500 gives 1 second and 500000 microseconds.
    SeekStream(s, 1500 < frames ? 1500 : 250);
    EXPECT_EQ(s->positionSeconds, int32_t(s->position / 1000));
    EXPECT_EQ(s->positionMicros, int32_t(s->position % 1000) * 1000);
    CloseStream(s);
  }
}

TEST(SoundReader, LinkedSubFilesReadLikePlainFiles) {
  ScratchDir dir;
  const std::string aiff = dir.File("t.aiff");
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", aiff, "synth", "0.1", "sine", "400"}));
  const std::vector<uint8_t> wave = MakeWave(16, 1, 2, 8000, 16, Ramp(400));
  const std::vector<uint8_t> aiffBytes = ReadWholeFile(aiff);
  // Filler bytes surround each embedded file, so reading outside a view's bounds would change the
  // decoded bytes.
  std::vector<uint8_t> image(100, 0xAA);
  image.insert(image.end(), wave.begin(), wave.end());
  image.insert(image.end(), 50, 0xBB);
  const size_t aiffAt = image.size();
  image.insert(image.end(), aiffBytes.begin(), aiffBytes.end());
  image.insert(image.end(), 70, 0xCC);
  const std::string host = dir.File("applet");
  WriteWholeFile(host, image);
  struct Case {
    size_t offset, size;
    std::string plain;
  } cases[] = {{100, wave.size(), dir.File("w.wav")}, {aiffAt, aiffBytes.size(), aiff}};
  // Only the WAVE needs a plain copy written here; the plain AIFF is already on disk.
  WriteWholeFile(cases[0].plain, wave);
  for (const Case& c : cases) {
    // The view name is ":::chunk<offset>:<size>*wav@<host>". Both views carry the same "wav" tag,
    // yet the AIFF view must still load exactly as its plain file does.
    const std::string view = ":::chunk" + std::to_string(c.offset) + ":" + std::to_string(c.size) + "*wav@" + host;
    zvSampleBuffer *a = nullptr, *b = nullptr;
    uint32_t la, lb;
    int32_t rate, format;
    ASSERT_EQ(LoadSampleFile(view.c_str(), &a, &la, &rate, &format), 0) << view;
    ASSERT_EQ(LoadSampleFile(c.plain.c_str(), &b, &lb, &rate, &format), 0);
    EXPECT_GT(la, 0u);
    EXPECT_EQ(std::vector<uint8_t>(a->data, a->data + la), std::vector<uint8_t>(b->data, b->data + lb));
    FreeSampleBuffer(a);
    FreeSampleBuffer(b);
  }
}

TEST(SoundReader, SampleLoadingRefusesWhatIsNoSample) {
  ScratchDir dir;
  WriteWholeFile(dir.File("empty.wav"), MakeWave(16, 1, 1, 8000, 16, {}));
  WriteWholeFile(dir.File("text"), std::vector<uint8_t>(300, 'x'));
  zvSampleBuffer* b = nullptr;
  uint32_t length;
  int32_t rate, format;
  // A WAVE with an empty data chunk and a text file each fail with their own code, and b stays
  // null.
  EXPECT_EQ(LoadSampleFile(dir.File("empty.wav").c_str(), &b, &length, &rate, &format), 1278);
  EXPECT_EQ(LoadSampleFile(dir.File("text").c_str(), &b, &length, &rate, &format), 1065);
  EXPECT_EQ(b, nullptr);
  EXPECT_FALSE(IsSampleFile(dir.File("empty.wav").c_str()));
  EXPECT_FALSE(IsSampleFile(dir.File("text").c_str()));
  WriteWholeFile(dir.File("ok.wav"), MakeWave(16, 1, 1, 8000, 8, {1, 2, 3}));
  EXPECT_TRUE(IsSampleFile(dir.File("ok.wav").c_str()));

  // A buffer built from a table of 5 signed bytes reports format 0 and 5 frames, and its data
  // holds the table's bytes unchanged.
  const int8_t table[] = {0, 50, 100, -100, -50};
  ASSERT_EQ(CreateSampleBuffer(table, 5, &b, &format), 0);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(b->frames, 5);
  EXPECT_EQ(std::memcmp(b->data, table, 5), 0);
  FreeSampleBuffer(b);
}

}  // namespace
