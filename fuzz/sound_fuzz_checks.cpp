/*
 * Checks an opened sound stream: its format fields must agree with each other, and it is then read
 * in blocks of 4093 frames until the end or maxFrames. Streams from the player's own readers,
 * unlike decoder streams, must also fill each block short of the end, move the position by each
 * read, deliver exactly their frame count, and read the right amount after a seek to the middle.
 */
#include "fuzz/sound_fuzz_checks.h"

#include <algorithm>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "sound/sound_stream.h"

void CheckSoundStream(zvSoundStream* s, int64_t maxFrames) {
  if (s->channels != 1 && s->channels != 2) FuzzFail("channels other than 1 or 2");
  if (s->bits != 8 && s->bits != 16) FuzzFail("bits other than 8 or 16");
  if (s->bytesPerFrame != s->channels * s->bits / 8) FuzzFail("bytes per frame do not match the format");
  if (s->rate <= 0) FuzzFail("a stream without a rate");
  if (s->dataLength != s->frames * uint32_t(s->bytesPerFrame)) FuzzFail("data length and frames disagree");
  if (s->formatCode != SoundFormatCode(s->channels, s->bits)) FuzzFail("a wrong format code");
  const bool own = s->kind != ZV_SOUND_DECODER;
  std::vector<uint8_t> block(size_t(4093) * size_t(s->bytesPerFrame));
  int64_t total = 0;
  int32_t end = 0;
  while (!end && total < maxFrames) {
    const uint32_t before = s->position;
    int32_t got = ReadStreamFrames(s, block.data(), 4093, &end);
    if (got < 0 || got > 4093) FuzzFail("a read outside its bounds");
    if (own && got != 4093 && !end) FuzzFail("a short read without the end");
    if (own && s->position != before + uint32_t(got)) FuzzFail("the position did not move by the frames read");
    total += got;
    if (got == 0) break;
  }
  if (own && total != s->frames) FuzzFail("an own reader delivered other than its frame count");
  if (own && s->frames > 2) {
    SeekStream(s, s->frames / 2);
    int32_t got = ReadStreamFrames(s, block.data(), 4093, &end);
    // With 5000 frames the seek lands on 2500, and the read must return min(4093, 2500) = 2500
    // frames.
    if (int64_t(got) != std::min<int64_t>(4093, s->frames - s->frames / 2)) FuzzFail("a read after a seek");
  }
}
