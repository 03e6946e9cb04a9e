// Mixing the four channels at the inner rate, the optional low-pass filter,
// and the averaging of inner sample pairs into output frames.
#include <cstring>

#include "sound/module_internal.h"

enum { ZV_MIX_BLOCK = 512 };

// Adds count samples of one side: byte at pos >> 14 times weight, pos
// moving by step. Four at a time, each position computed on its own.
static int64_t MixRun(int32_t* out, const int8_t* data, int64_t pos, int64_t step, int32_t weight, int64_t count) {
  int64_t j = 0;
  for (; j + 4 <= count; j += 4, out += 4, pos += 4 * step) {
    out[0] += data[pos >> ZV_MODULE_FIXED] * weight;
    out[1] += data[(pos + step) >> ZV_MODULE_FIXED] * weight;
    out[2] += data[(pos + 2 * step) >> ZV_MODULE_FIXED] * weight;
    out[3] += data[(pos + 3 * step) >> ZV_MODULE_FIXED] * weight;
  }
  for (; j < count; j++, out++, pos += step) *out += data[pos >> ZV_MODULE_FIXED] * weight;
  return pos;
}

// Adds n inner samples of one channel. Between boundaries (loop end or
// sample end) the loop runs without checks.
static void MixChannel(zvModulePlayer* p, zvModuleChannel* ch, int32_t* left, int32_t* right, int32_t n) {
  int64_t pos = ch->position;
  if (pos < 0) return;
  const int64_t step = ch->step;
  const int32_t panLeft = (255 - ch->panning) * ch->finalVolume;
  const int32_t panRight = ch->panning * ch->finalVolume;
  const zvModuleSample* s = &p->samples[ch->sample];
  int32_t i = 0;
  while (i < n) {
    int64_t limit;
    if (s->repeatLength > (int64_t(2) << ZV_MODULE_FIXED)) {
      if (pos >= s->loopEnd) {
        pos = s->repeatStart + (pos - s->loopEnd) % s->repeatLength;
        if (ch->pendingSample != 0) {
          ch->sample = ch->pendingSample;
          ch->pendingSample = 0;
          s = &p->samples[ch->sample];
          continue;  // the new sample's bounds hold from here
        }
      }
      limit = s->loopEnd;
    } else {
      if (pos >= s->length) {
        pos = -1;
        break;
      }
      limit = s->length;
    }
    int64_t count = n - i;
    if (step > 0) {
      const int64_t reach = (limit - pos + step - 1) / step;
      if (reach < count) count = reach;
    }
    const int8_t* data = s->data;
    // The fixed panning puts most channels on one side only.
    if (panLeft == 0) {
      pos = MixRun(right + i, data, pos, step, panRight, count);
      i += int32_t(count);
    } else if (panRight == 0) {
      pos = MixRun(left + i, data, pos, step, panLeft, count);
      i += int32_t(count);
    } else {
      for (int64_t j = 0; j < count; j++, i++, pos += step) {
        const int32_t v = data[pos >> ZV_MODULE_FIXED];
        left[i] += v * panLeft;
        right[i] += v * panRight;
      }
    }
  }
  ch->position = pos;
}

static inline float FilterStage(float* history, float x, float a, float b) {
  const float y = b * (x + history[0]) + a * history[1];
  history[0] = x;
  history[1] = y;
  return y;
}

static inline int32_t Clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// Turns n mixed inner samples into 16-bit sides, in place: the shift, the
// filter when it is on, the clamp.
static void FinishSides(zvModulePlayer* p, int32_t* left, int32_t* right, int32_t n) {
  if (!p->filterOn) {
    for (int32_t i = 0; i < n; i++) {
      left[i] = Clamp16(left[i] >> 7);
      right[i] = Clamp16(right[i] >> 7);
    }
    return;
  }
  for (int32_t i = 0; i < n; i++) {
    float fl = FilterStage(p->filterHistory[0][0], float(left[i] >> 7), p->filterA, p->filterB);
    float fr = FilterStage(p->filterHistory[0][1], float(right[i] >> 7), p->filterA, p->filterB);
    fl = FilterStage(p->filterHistory[1][0], fl, p->filterA, p->filterB);
    fr = FilterStage(p->filterHistory[1][1], fr, p->filterA, p->filterB);
    left[i] = Clamp16(int32_t(fl));
    right[i] = Clamp16(int32_t(fr));
  }
}

// Averages pairs of inner samples into output frames, the first of a pair
// possibly left over from the block before; returns the frames written.
static int32_t AveragePairs(zvModulePlayer* p, const int32_t* left, const int32_t* right, int32_t n, int16_t* out) {
  int32_t i = 0, written = 0;
  const int32_t master = p->masterVolume;
  if (p->carried && n > 0) {
    out[0] = int16_t(((p->carry[0] + left[0]) * master) >> 9);
    out[1] = int16_t(((p->carry[1] + right[0]) * master) >> 9);
    out += 2;
    written++;
    p->carried = 0;
    i = 1;
  }
  for (; i + 1 < n; i += 2, out += 2, written++) {
    out[0] = int16_t(((left[i] + left[i + 1]) * master) >> 9);
    out[1] = int16_t(((right[i] + right[i + 1]) * master) >> 9);
  }
  if (i < n) {
    p->carry[0] = left[i];
    p->carry[1] = right[i];
    p->carried = 1;
  }
  return written;
}

void RenderModuleFrames(zvModulePlayer* p, int16_t* output, int32_t frames) {
  int32_t left[ZV_MIX_BLOCK], right[ZV_MIX_BLOCK];
  int64_t remaining = int64_t(frames) * 2 - p->carried;
  // A pair left open by the last call is finished by this one's first sample.
  while (remaining > 0) {
    if (p->sampleCounter >= p->samplesPerTick) {
      p->sampleCounter -= p->samplesPerTick;
      RunModuleTick(p);
    }
    int64_t n = p->samplesPerTick - p->sampleCounter;
    if (n < 1) n = 1;
    if (n > remaining) n = remaining;
    if (n > ZV_MIX_BLOCK) n = ZV_MIX_BLOCK;
    std::memset(left, 0, sizeof(int32_t) * size_t(n));
    std::memset(right, 0, sizeof(int32_t) * size_t(n));
    for (int32_t c = 0; c < ZV_MODULE_CHANNELS; c++) MixChannel(p, &p->channels[c], left, right, int32_t(n));
    p->sampleCounter += int32_t(n);
    remaining -= n;
    FinishSides(p, left, right, int32_t(n));
    output += 2 * AveragePairs(p, left, right, int32_t(n), output);
  }
}
