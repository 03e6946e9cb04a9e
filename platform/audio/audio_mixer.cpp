// The mixer: per channel, spans of a sound between its ends are mixed with
// linear interpolation into a float block, which is scaled by the master
// volume and clipped into 16-bit frames. Nothing here allocates.
#include "platform/audio/audio_mixer.h"

#include <cstring>

namespace {

enum { BLOCK_FRAMES = 256 };

bool ValidChannel(int32_t channel) { return channel >= 0 && channel < ZV_MIXER_CHANNELS; }

bool PlayableSound(const zvMixer* m, int32_t sound) {
  return sound >= 0 && sound < ZV_MIXER_SOUNDS && m->sounds[sound].data != nullptr;
}

// The piece cut to its sound: an offset past the end or a sound that is not
// loaded leaves nothing to play (length 0).
zvMixerPiece ClampPiece(const zvMixer* m, zvMixerPiece p) {
  if (p.sound == ZV_MIXER_NOSOUND || !PlayableSound(m, p.sound)) {
    p.length = 0;
    return p;
  }
  int64_t frames = m->sounds[p.sound].frames;
  if (p.offset < 0 || p.offset >= frames) p.offset = 0;
  int64_t left = frames - p.offset;
  if (p.length <= 0 || p.length > left) p.length = left;
  return p;
}

// Left and right gains of a channel in 1/4096: its volume with a pan law
// that keeps both sides whole at the centre.
void ChannelGains(const zvMixerChannel* c, int32_t* left, int32_t* right) {
  int64_t volume = c->volume > ZV_MIXER_UNITY ? ZV_MIXER_UNITY : c->volume;
  int64_t pan = c->pan;  // 0..0x10000
  int64_t l = 2 * (ZV_MIXER_UNITY - pan), r = 2 * pan;
  if (l > ZV_MIXER_UNITY) l = ZV_MIXER_UNITY;
  if (r > ZV_MIXER_UNITY) r = ZV_MIXER_UNITY;
  *left = int32_t(volume * l >> 20);
  *right = int32_t(volume * r >> 20);
}

// A sample as a 16-bit value.
template <int Type>
inline int32_t SampleValue(const uint8_t* data, int64_t frame, int side) {
  if (Type == ZV_MIX_M8) return int32_t(int8_t(data[frame])) * 256;
  if (Type == ZV_MIX_S8) return int32_t(int8_t(data[frame * 2 + side])) * 256;
  int16_t v;
  std::memcpy(&v, data + (Type == ZV_MIX_M16 ? frame * 2 : frame * 4 + side * 2), 2);
  return v;
}

// Linear interpolation in 15-bit fractions, gains in 1/4096: eight
// channels at full scale stay inside 32 bits.
template <int Type>
inline void MixFrames(const uint8_t* data, int64_t first, int64_t last, uint64_t& position, uint64_t step, int32_t gl,
                      int32_t gr, int32_t* __restrict acc, int32_t frames, bool checked) {
  constexpr int stereo = Type == ZV_MIX_S8 || Type == ZV_MIX_S16;
  for (int32_t i = 0; i < frames; i++) {
    int64_t index = first + int64_t(position >> 32);
    int64_t nextIndex = !checked || index < last ? index + 1 : index;
    int32_t t = int32_t(uint32_t(position) >> 17);
    int32_t l0 = SampleValue<Type>(data, index, 0), l1 = SampleValue<Type>(data, nextIndex, 0);
    int32_t l = l0 + (((l1 - l0) * t) >> 15);
    int32_t r = l;
    if (stereo) {
      int32_t r0 = SampleValue<Type>(data, index, 1), r1 = SampleValue<Type>(data, nextIndex, 1);
      r = r0 + (((r1 - r0) * t) >> 15);
    }
    acc[2 * i] += l * gl;
    acc[2 * i + 1] += r * gr;
    position += step;
  }
}

// Frames whose following frame lies inside the piece are mixed without a
// check; only the last ones look at the piece's end.
template <int Type>
void MixSpan(const uint8_t* data, int64_t first, int64_t last, uint64_t position, uint64_t step, int32_t gl, int32_t gr,
             int32_t* acc, int32_t frames) {
  uint64_t safeEnd = uint64_t(last - first) << 32;  // positions below this have a next frame
  int32_t safe = 0;
  if (position < safeEnd && step > 0) {
    uint64_t n = (safeEnd - position + step - 1) / step;
    safe = n < uint64_t(frames) ? int32_t(n) : frames;
  }
  MixFrames<Type>(data, first, last, position, step, gl, gr, acc, safe, false);
  MixFrames<Type>(data, first, last, position, step, gl, gr, acc + 2 * safe, frames - safe, true);
}

// Moves the channel to the piece that follows the current one's end and
// tells the hook.
void NextPiece(zvMixer* m, int32_t channel) {
  zvMixerChannel* c = &m->channels[channel];
  if (c->hasNext) {
    c->current = ClampPiece(m, c->next);
    c->hasNext = 0;
  }
  if (m->hook != nullptr) m->hook(m->hookUser, channel);
}

void MixChannel(zvMixer* m, int32_t channel, int32_t* acc, int32_t frames) {
  zvMixerChannel* c = &m->channels[channel];
  int32_t done = 0;
  int guard = 0;
  while (done < frames) {
    if (c->current.length <= 0 || c->step == 0) return;  // silent until told otherwise
    uint64_t end = uint64_t(c->current.length) << 32;
    if (c->position >= end) {
      c->position -= end;
      if (c->position >= end) c->position = 0;
      m->frameNow = m->framesMixed + done;
      NextPiece(m, channel);
      // A piece shorter than one output frame at this step cannot stall the mix.
      if (++guard > 64) return;
      continue;
    }
    guard = 0;
    int64_t toEnd = int64_t((end - c->position + c->step - 1) / c->step);
    int32_t span = toEnd < frames - done ? int32_t(toEnd) : frames - done;
    const zvMixerSound* s = &m->sounds[c->current.sound];
    int32_t gl, gr;
    ChannelGains(c, &gl, &gr);
    int64_t first = c->current.offset, last = c->current.offset + c->current.length - 1;
    int32_t* at = acc + 2 * done;
    switch (s->type) {
      case ZV_MIX_M8: MixSpan<ZV_MIX_M8>(s->data, first, last, c->position, c->step, gl, gr, at, span); break;
      case ZV_MIX_S8: MixSpan<ZV_MIX_S8>(s->data, first, last, c->position, c->step, gl, gr, at, span); break;
      case ZV_MIX_M16: MixSpan<ZV_MIX_M16>(s->data, first, last, c->position, c->step, gl, gr, at, span); break;
      default: MixSpan<ZV_MIX_S16>(s->data, first, last, c->position, c->step, gl, gr, at, span); break;
    }
    c->position += c->step * uint64_t(span);
    done += span;
  }
  // A channel that reached its end exactly at the block's end starts its
  // next piece now, so that the hook sees the start on time.
  if (c->current.length > 0 && c->position >= (uint64_t(c->current.length) << 32)) {
    c->position -= uint64_t(c->current.length) << 32;
    m->frameNow = m->framesMixed + frames;
    NextPiece(m, channel);
  }
}

}  // namespace

void InitMixer(zvMixer* mixer, zvSoundHook hook, void* user) {
  std::memset(mixer->sounds, 0, sizeof mixer->sounds);
  for (zvMixerChannel& c : mixer->channels) {
    std::memset(&c, 0, sizeof c);
    c.current.sound = c.next.sound = ZV_MIXER_NOSOUND;
    c.pan = 0x8000;
  }
  mixer->masterVolume = ZV_MIXER_UNITY;
  mixer->hook = hook;
  mixer->hookUser = user;
  mixer->framesMixed = mixer->frameNow = 0;
}

void LoadMixerSound(zvMixer* mixer, int32_t sound, int32_t type, const void* data, int64_t frames) {
  if (sound < 0 || sound >= ZV_MIXER_SOUNDS || type < 0 || type > 3 || frames <= 0) return;
  mixer->sounds[sound] = {static_cast<const uint8_t*>(data), type, frames};
}

void UnloadMixerSound(zvMixer* mixer, int32_t sound) {
  if (sound < 0 || sound >= ZV_MIXER_SOUNDS) return;
  mixer->sounds[sound] = {nullptr, 0, 0};
  // No channel may go on reading the sound's memory.
  for (zvMixerChannel& c : mixer->channels) {
    if (c.current.sound == sound) c.current = {ZV_MIXER_NOSOUND, 0, 0};
    if (c.hasNext && c.next.sound == sound) c.next = {ZV_MIXER_NOSOUND, 0, 0};
  }
}

void SetMixerFrequency(zvMixer* mixer, int32_t channel, int32_t frequency) {
  if (!ValidChannel(channel)) return;
  mixer->channels[channel].step =
      frequency > 0 ? (uint64_t(uint32_t(frequency)) << 32) / uint64_t(ZV_MIXER_RATE) : 0;
}

void SetMixerVolume(zvMixer* mixer, int32_t channel, int32_t volume, int32_t pan) {
  if (!ValidChannel(channel)) return;
  mixer->channels[channel].volume = volume < 0 ? 0 : volume;
  mixer->channels[channel].pan = pan < 0 ? 0 : pan > ZV_MIXER_UNITY ? ZV_MIXER_UNITY : pan;
}

void SetMixerSound(zvMixer* mixer, int32_t channel, int32_t sound, int64_t offset, int64_t length, int immediate) {
  if (!ValidChannel(channel)) return;
  zvMixerChannel* c = &mixer->channels[channel];
  zvMixerPiece piece = {sound, offset, length};
  if (immediate) {
    c->current = ClampPiece(mixer, piece);
    c->position = 0;
    c->hasNext = 0;
  } else {
    c->next = piece;
    c->hasNext = 1;
  }
}

void PlayMixerChannels(zvMixer* mixer, const zvMixerStart* starts, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    const zvMixerStart& s = starts[i];
    SetMixerFrequency(mixer, s.channel, s.frequency);
    SetMixerVolume(mixer, s.channel, s.volume, s.pan);
    SetMixerSound(mixer, s.channel, s.sound, s.offset, s.length, 1);
  }
  mixer->frameNow = mixer->framesMixed;
  for (int32_t i = 0; i < count; i++) {
    if (ValidChannel(starts[i].channel) && mixer->hook != nullptr) mixer->hook(mixer->hookUser, starts[i].channel);
  }
}

int64_t FramesToNextMixerHook(const zvMixer* mixer) {
  int64_t next = -1;
  for (const zvMixerChannel& c : mixer->channels) {
    if (c.current.length <= 0 || c.step == 0) continue;  // silent until told otherwise
    const uint64_t end = uint64_t(c.current.length) << 32;
    const int64_t n = c.position >= end ? 0 : int64_t((end - c.position + c.step - 1) / c.step);
    if (next < 0 || n < next) next = n;
  }
  return next;
}

void RenderMixer(zvMixer* mixer, int16_t* out, int32_t frames) {
  int32_t acc[2 * BLOCK_FRAMES];
  while (frames > 0) {
    int32_t n = frames < BLOCK_FRAMES ? frames : BLOCK_FRAMES;
    std::memset(acc, 0, sizeof(int32_t) * 2 * size_t(n));
    int64_t master;
    {
      std::lock_guard<std::mutex> hold(mixer->lock);
      for (int32_t ch = 0; ch < ZV_MIXER_CHANNELS; ch++) MixChannel(mixer, ch, acc, n);
      mixer->framesMixed += n;
      mixer->frameNow = mixer->framesMixed;
      master = mixer->masterVolume;
    }
    // acc holds 4096 times the sum; the master volume's unity is 8 channels.
    for (int32_t i = 0; i < 2 * n; i++) {
      int64_t v = int64_t(acc[i]) * master >> (12 + 16 + 3);
      out[i] = v >= 32767 ? int16_t(32767) : v <= -32768 ? int16_t(-32768) : int16_t(v);
    }
    out += 2 * n;
    frames -= n;
  }
}
