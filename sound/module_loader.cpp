// Setting up a module player from a file image: header, samples, patterns.
#include <cmath>
#include <cstring>

#include "sound/module_player.h"
#include "sound/sound_bytes.h"

enum {
  ZV_MODULE_SAMPLE_HEADER = 30,
  ZV_MODULE_SONG_LENGTH = 950,
  ZV_MODULE_ORDER_TABLE = 952,
};

// The header size is rounded up to a multiple of 16 so that the patterns placed after it start
// aligned; a size of 1000 becomes 1008.
static int64_t PlayerHeaderSize() { return (int64_t(sizeof(zvModulePlayer)) + 15) & ~int64_t(15); }

// The count is the highest entry of the whole order table plus one, including entries past the
// song length.
static int32_t CountPatterns(const uint8_t* image) {
  int32_t highest = 0;
  for (int32_t i = 0; i < ZV_MODULE_ORDERS; i++)
    if (image[ZV_MODULE_ORDER_TABLE + i] > highest) highest = image[ZV_MODULE_ORDER_TABLE + i];
  return highest + 1;
}

static void UnpackPattern(const uint8_t* in, zvModulePattern* out) {
  for (int32_t row = 0; row < ZV_MODULE_ROWS; row++) {
    for (int32_t ch = 0; ch < ZV_MODULE_CHANNELS; ch++, in += 4) {
      zvModuleCell* c = &out->cells[row][ch];
      // For the cell bytes 1A 2B 3C 4D this gives period 0xA2B, sample 0x13, effect 0xC, x 4 and y
      // 13.
      c->period = (in[0] & 0x0F) << 8 | in[1];
      c->sample = (in[0] & 0xF0) | in[2] >> 4;
      c->effect = in[2] & 0x0F;
      c->parameter = in[3];
      c->x = in[3] >> 4;
      c->y = in[3] & 0x0F;
    }
  }
}

// Lengths and loops in bytes, cut to the data really in the file, then
// made fixed point. A loop never reaches outside its sample.
static int64_t ReadSample(zvModuleSample* s, const uint8_t* header, uint8_t* image, int64_t imageLength,
                          int64_t dataAt) {
  std::memcpy(s->name, header, 22);
  s->name[22] = 0;
  // Lengths and repeat values are stored in 2-byte words, hence the doubling.
  int64_t length = int64_t(GetBE16(header + 22)) * 2;
  s->finetune = header[24] & 0x0F;
  s->volume = header[25];
  int64_t repeatStart = int64_t(GetBE16(header + 26)) * 2;
  int64_t repeatLength = int64_t(GetBE16(header + 28)) * 2;
  // next uses the declared length, so later samples keep their offsets even when this one is cut.
  const int64_t next = dataAt + length;
  if (dataAt >= imageLength) length = 0;
  else if (next > imageLength) length = imageLength - dataAt;
  s->data = length > 0 ? reinterpret_cast<const int8_t*>(image + dataAt) : nullptr;
  // The clamps keep repeatStart ≤ loopEnd ≤ length, so repeatLength is never negative.
  if (repeatStart > length) repeatStart = length;
  int64_t loopEnd = repeatStart + repeatLength;
  if (loopEnd > length) loopEnd = length;
  s->length = length << ZV_MODULE_FIXED;
  s->repeatStart = repeatStart << ZV_MODULE_FIXED;
  s->repeatLength = (loopEnd - repeatStart) << ZV_MODULE_FIXED;
  s->loopEnd = loopEnd << ZV_MODULE_FIXED;
  return next;
}

// With p null this returns the bytes the player needs. Otherwise it fills p and returns 1. Bad
// input returns 0 in both modes.
int64_t InitModulePlayer(zvModulePlayer* p, uint8_t* image, int64_t length, int32_t outputRate) {
  if (image == nullptr || length < ZV_MODULE_HEADER || outputRate <= 0 || outputRate > 1000000) return 0;
  const int32_t patterns = CountPatterns(image);
  const int64_t patternEnd = ZV_MODULE_HEADER + int64_t(patterns) * ZV_MODULE_PATTERN_BYTES;
  if (length < patternEnd) return 0;
  if (p == nullptr) return PlayerHeaderSize() + int64_t(patterns) * int64_t(sizeof(zvModulePattern));

  std::memset(p, 0, sizeof *p);
  // The patterns sit in the same block right after the header, so p must be as large as the size
  // returned for a null p.
  p->patterns = reinterpret_cast<zvModulePattern*>(reinterpret_cast<uint8_t*>(p) + PlayerHeaderSize());
  p->image = image;
  p->imageLength = length;
  p->patternCount = patterns;
  for (int32_t i = 0; i < ZV_MODULE_CHANNELS; i++) {
    p->channels[i].position = -1;
    p->channels[i].panning = i == 1 || i == 2 ? 255 : 0;  // 0 and 3 left, 1 and 2 right
  }
  p->masterVolume = 256;
  // The inner rate is twice the output rate because the mixer averages pairs of inner samples into
  // one frame.
  p->innerRate = 2 * outputRate;
  p->options = ZV_MODULE_FILTER_ALLOWED;

  const double k = std::atan(2.0 * M_PI * 2000.0 / outputRate);
  p->filterA = float((1.0 - k) / (1.0 + k));
  p->filterB = float((1.0 - p->filterA) / 2.0);

  std::memcpy(p->title, image, 20);
  p->title[20] = 0;
  p->songLength = image[ZV_MODULE_SONG_LENGTH];
  if (p->songLength > ZV_MODULE_ORDERS) p->songLength = ZV_MODULE_ORDERS;
  std::memcpy(p->orders, image + ZV_MODULE_ORDER_TABLE, ZV_MODULE_ORDERS);
  for (int32_t i = 0; i < patterns; i++)
    UnpackPattern(image + ZV_MODULE_HEADER + int64_t(i) * ZV_MODULE_PATTERN_BYTES, &p->patterns[i]);

  int64_t dataAt = patternEnd;
  // Samples are numbered from 1. Their 30-byte headers start at byte 20, and their data follows
  // the patterns back to back.
  for (int32_t i = 1; i <= ZV_MODULE_SAMPLES; i++)
    dataAt = ReadSample(&p->samples[i], image + 20 + (i - 1) * ZV_MODULE_SAMPLE_HEADER, image, length, dataAt);

  p->songPosition = 0;
  p->row = 0;
  p->speed = 6;
  p->bpm = 125;
  // At 50 ticks per second, an output rate of 44100 gives an inner rate of 88200 and 1764 samples
  // per tick.
  p->samplesPerTick = p->innerRate / 50;
  p->sampleCounter = 0;
  // -1 marks no pending break, jump or loop jump.
  p->breakRow = p->jumpPosition = p->loopJump = -1;
  return 1;
}

uint32_t ModuleStep(int32_t period, int32_t innerRate) {
  if (period <= 0) return 0;
  // The product is computed in 64 bits. A divisor of zero or less returns 0 instead of dividing.
  const int64_t divisor = int64_t(period) * innerRate / 50;
  return divisor <= 0 ? 0 : uint32_t(int64_t(1172874197) / divisor);
}
