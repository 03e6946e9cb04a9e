// The mixer: per channel, spans of a sound between its ends are mixed with
// linear interpolation into a float block, which is scaled by the master
// volume and clipped into 16-bit frames. Nothing here allocates.
#include "player/platform/audio_mixer.h"

#include <cstring>

namespace {

// Frames mixed per hold of the mixer's lock; the float block holds twice as many values, left and
// right interleaved.
enum { BLOCK_FRAMES = 256 };

bool ValidChannel(int32_t channel) { return channel >= 0 && channel < ZV_MIXER_CHANNELS; }

// A sound is playable only when its number is in range and LoadMixerSound has stored data for it.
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
  // An offset below zero, or at or past the sound's last frame, restarts the piece at frame 0
  // rather than leaving it empty.
  if (p.offset < 0 || p.offset >= frames) p.offset = 0;
  int64_t left = frames - p.offset;
  // A length of zero or less, or one running past the end, means "to the end": 1000 frames from
  // offset 200 give length 800.
  if (p.length <= 0 || p.length > left) p.length = left;
  return p;
}

float SampleAt(const uint8_t* data, int32_t type, int64_t frame, int side) {
  switch (type) {
    // Signed 8-bit samples are scaled by 256 into the 16-bit range; stereo data is interleaved
    // left then right, and mono ignores side.
    case ZV_MIX_M8: return float(int8_t(data[frame])) * 256.0f;
    case ZV_MIX_S8: return float(int8_t(data[frame * 2 + side])) * 256.0f;
    case ZV_MIX_M16: {
      int16_t v;
      std::memcpy(&v, data + frame * 2, 2);
      return float(v);
    }
    // The default case reads stereo 16-bit frames (4 bytes each); memcpy avoids unaligned reads
    // and keeps native byte order.
    default: {
      int16_t v;
      std::memcpy(&v, data + frame * 4 + side * 2, 2);
      return float(v);
    }
  }
}

// Left and right gains of a channel: its volume with a pan law that keeps
// both sides whole at the centre.
void ChannelGains(const zvMixerChannel* c, float* left, float* right) {
  float volume = float(c->volume) / float(ZV_MIXER_UNITY);
  float pan = float(c->pan) / float(ZV_MIXER_UNITY);
  if (pan < 0) pan = 0;
  if (pan > 1) pan = 1;
  // Pan is clipped to 0..1 first; 0.5 gives both gains 1, while 0.25 gives left 1 (1.5 clipped)
  // and right 0.5.
  float l = 2.0f * (1.0f - pan), r = 2.0f * pan;
  *left = volume * (l > 1.0f ? 1.0f : l);
  *right = volume * (r > 1.0f ? 1.0f : r);
}

template <int Type>
void MixSpan(const uint8_t* data, int64_t first, int64_t last, uint64_t position, uint64_t step, float gl, float gr,
             float* acc, int32_t frames) {
  constexpr int stereo = Type == ZV_MIX_S8 || Type == ZV_MIX_S16;
  for (int32_t i = 0; i < frames; i++) {
    // position is 32.32 fixed point from the piece's offset: the upper half picks the source
    // frame, the lower half is the interpolation fraction t.
    int64_t index = first + int64_t(position >> 32);
    // The last frame of the piece pairs with itself, so interpolation never reads beyond the
    // piece.
    int64_t nextIndex = index < last ? index + 1 : index;
    float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
    float l0 = SampleAt(data, Type, index, 0), l1 = SampleAt(data, Type, nextIndex, 0);
    float l = l0 + (l1 - l0) * t;
    float r = l;
    if (stereo) {
      float r0 = SampleAt(data, Type, index, 1), r1 = SampleAt(data, Type, nextIndex, 1);
      r = r0 + (r1 - r0) * t;
    }
    // Gains are added into acc, so every channel sums into the same block.
    acc[2 * i] += l * gl;
    acc[2 * i + 1] += r * gr;
    position += step;
  }
}

// Moves the channel to the piece that follows the current one's end and
// tells the hook.
void NextPiece(zvMixer* m, int32_t channel) {
  zvMixerChannel* c = &m->channels[channel];
  // A queued piece is clamped only now, when it takes over; with none queued the current piece
  // repeats from its start.
  if (c->hasNext) {
    c->current = ClampPiece(m, c->next);
    c->hasNext = 0;
  }
  if (m->hook != nullptr) m->hook(m->hookUser, channel);
}

void MixChannel(zvMixer* m, int32_t channel, float* acc, int32_t frames) {
  zvMixerChannel* c = &m->channels[channel];
  int32_t done = 0;
  int guard = 0;
  while (done < frames) {
    if (c->current.length <= 0 || c->step == 0) return;  // silent until told otherwise
    uint64_t end = uint64_t(c->current.length) << 32;
    // At or past the end, the overshoot carries into the next piece; an overshoot still beyond a
    // whole piece starts it at 0 instead.
    if (c->position >= end) {
      c->position -= end;
      if (c->position >= end) c->position = 0;
      // frameNow tells the hook at which output frame the new piece begins.
      m->frameNow = m->framesMixed + done;
      NextPiece(m, channel);
      // A piece shorter than one output frame at this step cannot stall the mix.
      if (++guard > 64) return;
      continue;
    }
    guard = 0;
    // Ceiling division gives the output frames until the end: end 10, step 1.5 gives ceil(6.67) =
    // 7, the seventh still reading frame 9.
    int64_t toEnd = int64_t((end - c->position + c->step - 1) / c->step);
    int32_t span = toEnd < frames - done ? int32_t(toEnd) : frames - done;
    const zvMixerSound* s = &m->sounds[c->current.sound];
    float gl, gr;
    ChannelGains(c, &gl, &gr);
    int64_t first = c->current.offset, last = c->current.offset + c->current.length - 1;
    float* at = acc + 2 * done;
    // The switch picks a template per sample type, keeping the type test out of the per-frame
    // loop.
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
    // Channels start with no piece and step 0, so they stay silent until both a sound and a
    // frequency are set.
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
  // Only the pointer is stored: the caller's sample memory must stay valid until UnloadMixerSound;
  // out-of-range numbers or types, and empty sounds, are ignored.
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
  // The step is source frames per output frame in 32.32: a frequency equal to ZV_MIXER_RATE gives
  // 1 << 32; zero or negative frequencies give 0, silencing the channel.
  mixer->channels[channel].step =
      frequency > 0 ? (uint64_t(uint32_t(frequency)) << 32) / uint64_t(ZV_MIXER_RATE) : 0;
}

void SetMixerVolume(zvMixer* mixer, int32_t channel, int32_t volume, int32_t pan) {
  if (!ValidChannel(channel)) return;
  // Volume has no upper limit here; only pan is held to 0..ZV_MIXER_UNITY.
  mixer->channels[channel].volume = volume < 0 ? 0 : volume;
  mixer->channels[channel].pan = pan < 0 ? 0 : pan > ZV_MIXER_UNITY ? ZV_MIXER_UNITY : pan;
}

void SetMixerSound(zvMixer* mixer, int32_t channel, int32_t sound, int64_t offset, int64_t length, int immediate) {
  if (!ValidChannel(channel)) return;
  zvMixerChannel* c = &mixer->channels[channel];
  zvMixerPiece piece = {sound, offset, length};
  // Immediate replaces the piece at once, restarting at position 0 and dropping any queued piece;
  // otherwise the piece waits for the current one's end.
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
  // Every channel is set before any hook runs, and each hook sees the start at the current mixed
  // frame.
  mixer->frameNow = mixer->framesMixed;
  for (int32_t i = 0; i < count; i++) {
    if (ValidChannel(starts[i].channel) && mixer->hook != nullptr) mixer->hook(mixer->hookUser, starts[i].channel);
  }
}

void RenderMixer(zvMixer* mixer, int16_t* out, int32_t frames) {
  float acc[2 * BLOCK_FRAMES];
  while (frames > 0) {
    int32_t n = frames < BLOCK_FRAMES ? frames : BLOCK_FRAMES;
    std::memset(acc, 0, sizeof(float) * 2 * size_t(n));
    float master;
    {
      std::lock_guard<std::mutex> hold(mixer->lock);
      for (int32_t ch = 0; ch < ZV_MIXER_CHANNELS; ch++) MixChannel(mixer, ch, acc, n);
      mixer->framesMixed += n;
      mixer->frameNow = mixer->framesMixed;
      // Dividing by the channel count keeps all channels at full gain within range before
      // clipping.
      master = float(mixer->masterVolume) / float(ZV_MIXER_UNITY) / float(ZV_MIXER_CHANNELS);
    }
    for (int32_t i = 0; i < 2 * n; i++) {
      float v = acc[i] * master;
      // out holds interleaved stereo frames, two values per frame; values beyond the 16-bit range
      // are clipped.
      out[i] = v >= 32767.0f ? int16_t(32767) : v <= -32768.0f ? int16_t(-32768) : int16_t(v);
    }
    out += 2 * n;
    frames -= n;
  }
}
