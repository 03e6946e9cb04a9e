// The platform decoder for music that the own readers do not take: MPEG
// audio through libmpg123, reading through the player's own file layer (so
// linked ":::chunk" files work). The output is always stereo: a mono stream
// gives its channel on both sides.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/sample_decoder.h"

struct zvChunkFile;
struct zvMpegDecoder;

// The file stays the caller's and must outlive the decoder. 0, or 1234 when
// the file does not start with MPEG frames (StartsWithMpegFrames) or does
// not decode a first frame, 1000. Sets channels 2, bits 16,
// the rate, the frames of the whole stream, the frames of one MPEG frame
// (384 for layer 1, else 1152) and the bit rate in kbit/s.
int32_t OpenMpegDecoder(zvChunkFile* file, zvMpegDecoder** out, zvDecodedFormat* format);
// Up to n frames in the player's PCM layout (16-bit in host order, left then
// right); sets *end when the stream ended before n frames.
int32_t ReadMpegDecoder(zvMpegDecoder* decoder, uint8_t* out, int32_t n, int32_t* end);
// 0, or -1 when the decoder cannot seek there.
int32_t SeekMpegDecoder(zvMpegDecoder* decoder, uint32_t frame);
// The decoder's position in frames.
uint32_t MpegDecoderPosition(zvMpegDecoder* decoder);
void CloseMpegDecoder(zvMpegDecoder* decoder);
// A decoder held by a scope, closed on every way out of it unless release()
// hands it on first.
struct zvCloseMpegDecoder {
  void operator()(zvMpegDecoder* decoder) const { CloseMpegDecoder(decoder); }
};
using zvOwnedMpegDecoder = std::unique_ptr<zvMpegDecoder, zvCloseMpegDecoder>;
