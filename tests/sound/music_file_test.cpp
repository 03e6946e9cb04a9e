// Music files: modules by their signature, streams through the own readers
// or MPEG audio through the platform decoder, and what QueryMusic answers.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sound/module_player.h"
#include "sound/music_file.h"
#include "sound/sound_stream.h"
#include "support/module_writer.h"
#include "support/sound_fixtures.h"
#include "tests/player/support/ilbm_writer.h"

namespace {

// A sine of the given frequency and amplitude (of full scale) written as
// MPEG audio by libsndfile's encoder; false when this libsndfile cannot
// write MPEG.
bool WriteMpeg(const std::string& path, int32_t channels, int32_t rate, double seconds, double frequency,
               double amplitude, int layer) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_MPEG | layer;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) return false;
  const int64_t frames = int64_t(seconds * rate);
  std::vector<short> pcm(size_t(frames) * size_t(channels));
  for (int64_t i = 0; i < frames; i++)
    for (int32_t c = 0; c < channels; c++)
      pcm[size_t(i * channels + c)] = short(amplitude * 32767 * std::sin(2 * M_PI * frequency * double(i) / rate));
  const bool ok = sf_writef_short(f, pcm.data(), frames) == frames;
  sf_close(f);
  return ok;
}

// libsndfile's own decoding of the file, as stereo pairs.
std::vector<int16_t> DecodeWithLibsndfile(const std::string& path) {
  SF_INFO info = {};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  std::vector<short> pcm(size_t(info.frames + 4096) * size_t(info.channels));
  const sf_count_t n = sf_readf_short(f, pcm.data(), info.frames + 4096);
  sf_close(f);
  std::vector<int16_t> stereo;
  for (sf_count_t i = 0; i < n; i++) {
    stereo.push_back(pcm[size_t(i * info.channels)]);
    stereo.push_back(pcm[size_t(i * info.channels + (info.channels > 1 ? 1 : 0))]);
  }
  return stereo;
}

std::vector<int16_t> ReadAllStereo(zvSoundStream* s) {
  std::vector<int16_t> out;
  std::vector<uint8_t> block(1152 * 4);
  int32_t end = 0;
  while (!end) {
    int32_t got = ReadStreamFrames(s, block.data(), 1152, &end);
    for (int32_t i = 0; i < got * 2; i++) {
      int16_t v;
      std::memcpy(&v, &block[2 * size_t(i)], 2);
      out.push_back(v);
    }
    if (got == 0) break;
  }
  return out;
}

// The amplitude of one frequency in one side (Goertzel).
double ToneAmplitude(const std::vector<int16_t>& stereo, int side, double frequency, int32_t rate) {
  double re = 0, im = 0;
  const size_t n = stereo.size() / 2;
  for (size_t i = 0; i < n; i++) {
    const double a = 2 * M_PI * frequency * double(i) / rate;
    re += stereo[2 * i + size_t(side)] * std::cos(a);
    im -= stereo[2 * i + size_t(side)] * std::sin(a);
  }
  return 2 * std::sqrt(re * re + im * im) / double(n) / 32767;
}

TEST(MusicFile, MpegAudioDecodesToStereoAtItsRate) {
  struct Case {
    const char* name;
    int32_t channels, rate, layer;
    uint32_t unit;
  } cases[] = {
      {"layer 3 mono is played on both sides", 1, 44100, SF_FORMAT_MPEG_LAYER_III, 1152},
      {"layer 3 stereo", 2, 48000, SF_FORMAT_MPEG_LAYER_III, 1152},
      {"MPEG-2 layer 3 at 22050 Hz", 2, 22050, SF_FORMAT_MPEG_LAYER_III, 1152},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("tone.mp3");
    if (!WriteMpeg(path, c.channels, c.rate, 1.0, 440, 0.5, c.layer)) GTEST_SKIP() << "libsndfile writes no MPEG";
    int32_t kind = 0;
    void* object = nullptr;
    ASSERT_EQ(OpenMusicFile(path.c_str(), &kind, &object), 0);
    ASSERT_EQ(kind, ZV_MUSIC_STREAM);
    zvSoundStream* s = static_cast<zvSoundStream*>(object);
    EXPECT_EQ(s->kind, ZV_SOUND_DECODER);
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->bits, 16);
    EXPECT_EQ(s->rate, c.rate);
    EXPECT_EQ(uint32_t(s->framesPerReadUnit), c.unit);
    const char* name = nullptr;
    QueryMusic(ZV_MUSIC_FORMAT_NAME, kind, object, &name);
    EXPECT_STREQ(name, "MPEG Audio");
    EXPECT_EQ(QueryMusic(ZV_MUSIC_FORMAT_CODE, kind, object, nullptr), 3);
    EXPECT_EQ(QueryMusic(ZV_MUSIC_RATE, kind, object, nullptr), c.rate);
    EXPECT_GT(QueryMusic(ZV_MUSIC_BIT_RATE, kind, object, nullptr), 0);
    // The encoder adds up to about two frames of delay and padding.
    EXPECT_NEAR(double(QueryMusic(ZV_MUSIC_DURATION, kind, object, nullptr)), 1000.0, 120.0);

    const std::vector<int16_t> pcm = ReadAllStereo(s);
    const double frames = double(pcm.size() / 2);
    EXPECT_NEAR(frames, double(s->frames), 1152.0);
    EXPECT_NEAR(frames, double(c.rate), 0.1 * c.rate);
    // Sample for sample what libsndfile decodes from the file; the tone is
    // there, an octave away next to nothing (the encoder's own distortion
    // there moves from run to run, up to a few hundredths of the tone).
    const std::vector<int16_t> reference = DecodeWithLibsndfile(path);
    ASSERT_EQ(pcm.size(), reference.size());
    int worst = 0;
    for (size_t i = 0; i < pcm.size(); i++) worst = std::max(worst, std::abs(pcm[i] - reference[i]));
    EXPECT_LE(worst, 1);
    for (int side = 0; side < 2; side++) {
      const double tone = ToneAmplitude(pcm, side, 440, c.rate);
      EXPECT_GT(tone, 0.2);
      EXPECT_LT(ToneAmplitude(pcm, side, 880, c.rate), 0.1 * tone);
    }
    if (c.channels == 1) {
      size_t differ = 0;
      for (size_t i = 0; i < pcm.size(); i += 2) differ += pcm[i] != pcm[i + 1];
      EXPECT_EQ(differ, 0u);
    }

    // Seeking: the decoder and the position move to the frame.
    SeekStream(s, uint32_t(c.rate / 2));
    EXPECT_EQ(s->position, uint32_t(c.rate / 2));
    EXPECT_NEAR(double(QueryMusic(ZV_MUSIC_POSITION, kind, object, nullptr)), 500.0, 1.0);
    EXPECT_NEAR(double(ReadAllStereo(s).size() / 2), frames - c.rate / 2, 1152.0);
    FreeMusicObject(kind, object);
  }
}

// Opens the file as music (the object, or null, goes to object) and asks
// whether it is music: the code, the answer and the format name.
void ExpectOpensAs(const std::string& path, int32_t code, bool isMusic, const char* formatName, int32_t* kind,
                   void** object) {
  *kind = -1;
  *object = nullptr;
  EXPECT_EQ(OpenMusicFile(path.c_str(), kind, object), code);
  const char* name = nullptr;
  EXPECT_EQ(IsMusicFile(path.c_str(), &name), isMusic);
  EXPECT_STREQ(name, formatName);
}

TEST(MusicFile, MpegAudioReadsFromLinkedSubFiles) {
  ScratchDir dir;
  const std::string mp3 = dir.File("tone.mp3");
  if (!WriteMpeg(mp3, 2, 44100, 0.5, 600, 0.3, SF_FORMAT_MPEG_LAYER_III)) GTEST_SKIP() << "libsndfile writes no MPEG";
  const std::vector<uint8_t> bytes = ReadWholeFile(mp3);
  std::vector<uint8_t> image(333, 0x55);
  image.insert(image.end(), bytes.begin(), bytes.end());
  image.insert(image.end(), 1000, 0xFF);  // what follows the view must not be read as MPEG frames
  WriteWholeFile(dir.File("applet"), image);
  const std::string view = ":::chunk333:" + std::to_string(bytes.size()) + "*mp3@" + dir.File("applet");
  std::vector<int16_t> decoded[2];
  const std::string names[2] = {mp3, view};
  for (int i = 0; i < 2; i++) {
    int32_t kind;
    void* object;
    ASSERT_EQ(OpenMusicFile(names[i].c_str(), &kind, &object), 0) << names[i];
    decoded[i] = ReadAllStereo(static_cast<zvSoundStream*>(object));
    FreeMusicObject(kind, object);
  }
  EXPECT_GT(decoded[0].size(), 0u);
  EXPECT_EQ(decoded[0], decoded[1]);
}

TEST(MusicFile, FilesOpenAsTheirKindOrAsNoMusic) {
  ScratchDir dir;
  TestModule m;
  m.samples[0].bytes = 100;
  WriteWholeFile(dir.File("song.mod"), WriteModule(m));
  std::vector<uint8_t> shortModule = WriteModule(m);
  shortModule.resize(1084 + 500);  // the signature, but not its pattern
  WriteWholeFile(dir.File("short.mod"), shortModule);
  WriteWholeFile(dir.File("tone.wav"), MakeWave(16, 1, 2, 22050, 16, std::vector<uint8_t>(22050 * 4, 1)));
  WriteWholeFile(dir.File("text.txt"), std::vector<uint8_t>(3000, 'z'));
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", dir.File("tone.flac"), "synth", "0.2", "sine", "300"}));
  ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", "1", "-b", "8", dir.File("tone.8svx"), "synth", "0.2", "sine", "300"}));
  struct Case {
    const char* file;
    int32_t code, kind;
    bool isMusic;
    const char* formatName;
  } cases[] = {
      {"song.mod", 0, ZV_MUSIC_MODULE, true, "Protracker"},
      {"short.mod", 1234, 0, true, "Protracker"},  // named by its signature, refused when opened
      {"tone.wav", 0, ZV_MUSIC_STREAM, true, "RIFF WAVE"},
      {"tone.8svx", 0, ZV_MUSIC_STREAM, true, "IFF 8SVX"},
      {"tone.flac", 1234, 0, false, "Unknown"},  // music is the own readers or MPEG audio
      {"text.txt", 1234, 0, false, "Unknown"},
      {"missing", 1045, 0, false, "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    int32_t kind;
    void* object;
    ExpectOpensAs(dir.File(c.file), c.code, c.isMusic, c.formatName, &kind, &object);
    EXPECT_EQ(kind, c.kind);
    if (c.code == 0) {
      const char* queried = nullptr;
      QueryMusic(ZV_MUSIC_FORMAT_NAME, kind, object, &queried);
      EXPECT_STREQ(queried, c.formatName);
      FreeMusicObject(kind, object);
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
}

// A minimal Extended Module (its header, one pattern of empty rows, no
// instruments) followed by the bytes of payload.
std::vector<uint8_t> MakeExtendedModule(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out;
  AppendText(out, "Extended Module: ");
  AppendText(out, "probe               ");
  out.push_back(0x1A);
  AppendText(out, "test tracker        ");
  AppendLE16(out, 0x0104);
  AppendLE32(out, 276);  // the header from here
  AppendLE16(out, 1);    // song length
  AppendLE16(out, 0);    // restart
  AppendLE16(out, 4);    // channels
  AppendLE16(out, 1);    // patterns
  AppendLE16(out, 0);    // instruments
  AppendLE16(out, 1);    // linear periods
  AppendLE16(out, 6);
  AppendLE16(out, 125);
  out.resize(out.size() + 256, 0);  // order table
  AppendLE32(out, 9);
  out.push_back(0);
  AppendLE16(out, 64);
  AppendLE16(out, 64 * 4);
  out.resize(out.size() + 64 * 4, 0x80);  // every note empty
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A 24-bit picture with the bytes of payload in an annotation chunk.
std::vector<uint8_t> MakePictureCarrying(const std::vector<uint8_t>& payload) {
  IlbmSpec spec;
  spec.planes = 24;
  spec.pixels.assign(size_t(spec.width * spec.height), 0x336699);
  spec.extraChunks.push_back({"ANNO", payload});
  return WriteIlbm(spec);
}

TEST(MusicFile, OnlyFilesThatStartWithMpegFramesAreMpegAudio) {
  ScratchDir dir;
  const std::string plain = dir.File("plain.mp3");
  const bool mp3 = RunSox({"-n", "-r", "44100", "-c", "2", plain, "synth", "1", "sine", "440"}) &&
                   RunSox({"-n", "-r", "44100", "-c", "2", "--comment", "Title=Tone", dir.File("tagged.mp3"), "synth",
                           "1", "sine", "440"});
  if (!mp3) GTEST_SKIP() << "sox writes no MP3 here (libsox-fmt-mp3)";
  const std::vector<uint8_t> frames = ReadWholeFile(plain);
  ASSERT_EQ(ReadWholeFile(dir.File("tagged.mp3"))[0], 'I');  // an ID3v2 tag first
  // Files of other formats whose data holds a real MPEG stream, as any
  // file's bytes may hold things that look like frames: sox takes the
  // stream's bytes as 16-bit stereo samples, in each format's byte order.
  const struct {
    const char* file;
    const char* order;
  } carriers[] = {{"carrier.aiff", "-B"}, {"carrier.au", "-B"}, {"carrier.wav", "-L"}};
  for (const auto& c : carriers)
    ASSERT_TRUE(RunSox({"-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", c.order, plain, c.order,
                        dir.File(c.file)}));
  WriteWholeFile(dir.File("carrier.iff"), MakePictureCarrying(frames));
  WriteWholeFile(dir.File("carrier.xm"), MakeExtendedModule(frames));
  std::vector<uint8_t> late(700, 0x41);  // frames only after something else
  late.insert(late.end(), frames.begin(), frames.end());
  WriteWholeFile(dir.File("late.mp3"), late);
  std::vector<uint8_t> lone(frames.begin(), frames.begin() + 4);  // no second header where the first frame ends
  lone.resize(4000, 0x41);
  WriteWholeFile(dir.File("lone.mp3"), lone);
  struct Case {
    const char* file;
    int32_t code;
    const char* formatName;
    int64_t ms;  // the duration; 0: not checked
  } cases[] = {
      {"plain.mp3", 0, "MPEG Audio", 1000},   {"tagged.mp3", 0, "MPEG Audio", 1000},
      {"carrier.wav", 0, "RIFF WAVE", 0},     {"carrier.aiff", 1234, "Unknown", 0},
      {"carrier.au", 1234, "Unknown", 0},     {"carrier.iff", 1234, "Unknown", 0},
      {"carrier.xm", 1234, "Unknown", 0},     {"late.mp3", 1234, "Unknown", 0},
      {"lone.mp3", 1234, "Unknown", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    int32_t kind;
    void* object;
    ExpectOpensAs(dir.File(c.file), c.code, c.code == 0, c.formatName, &kind, &object);
    if (c.code != 0) continue;
    if (c.ms > 0) { EXPECT_NEAR(double(QueryMusic(ZV_MUSIC_DURATION, kind, object, nullptr)), double(c.ms), 60.0); }
    FreeMusicObject(kind, object);
  }
}

TEST(MusicFile, QueriesAnswerFromTheStream) {
  ScratchDir dir;
  // 2 s of stereo 16-bit at 22050 Hz.
  WriteWholeFile(dir.File("two.wav"), MakeWave(16, 1, 2, 22050, 16, std::vector<uint8_t>(22050 * 4 * 2, 0)));
  int32_t kind;
  void* object;
  ASSERT_EQ(OpenMusicFile(dir.File("two.wav").c_str(), &kind, &object), 0);
  EXPECT_EQ(QueryMusic(ZV_MUSIC_DURATION, kind, object, nullptr), 2000);
  EXPECT_EQ(QueryMusic(ZV_MUSIC_FORMAT_CODE, kind, object, nullptr), 3);
  EXPECT_EQ(QueryMusic(ZV_MUSIC_RATE, kind, object, nullptr), 22050);
  EXPECT_EQ(QueryMusic(ZV_MUSIC_BIT_RATE, kind, object, nullptr), 4 * 22050 / 1024 * 8);
  SeekStream(static_cast<zvSoundStream*>(object), 33075);
  EXPECT_EQ(QueryMusic(ZV_MUSIC_POSITION, kind, object, nullptr), 1500);
  FreeMusicObject(kind, object);

  TestModule m;
  WriteWholeFile(dir.File("song.mod"), WriteModule(m));
  ASSERT_EQ(OpenMusicFile(dir.File("song.mod").c_str(), &kind, &object), 0);
  for (int32_t q : {ZV_MUSIC_DURATION, ZV_MUSIC_POSITION, ZV_MUSIC_FORMAT_CODE, ZV_MUSIC_RATE, ZV_MUSIC_BIT_RATE})
    EXPECT_EQ(QueryMusic(q, kind, object, nullptr), -1) << q;
  // A module renders: the player was set up from the whole file.
  zvModulePlayer* player = static_cast<zvModulePlayer*>(object);
  EXPECT_EQ(player->innerRate, 2 * ZV_MODULE_OUTPUT_RATE);
  EXPECT_EQ(player->imageLength, int64_t(WriteModule(m).size()));
  FreeMusicObject(kind, object);
}

}  // namespace
