// The platform decoder for samples in any format the own readers do not
// take: libsndfile reading through a virtual I/O over an open zvChunkFile,
// so linked ":::chunk" files need no temporary copy.
#pragma once

#include <cstdint>

struct zvChunkFile;
struct zvSampleDecoder;

struct zvDecodedFormat {
  int32_t channels;       // 1 or 2 (files with more give their first two)
  int32_t bits;           // 8 or 16
  int32_t rate;           // frames per second, above 0
  uint32_t frames;        // frames * channels * bits / 8 fits 32 bits
  int32_t framesPerUnit;  // frames one decoding step yields (1 for samples)
  int32_t bitRate;        // 0 unless the decoder knows it
};

// The file stays the caller's and must outlive the decoder. 0, or 1065 when
// libsndfile does not take the file, 1000.
int32_t OpenSampleDecoder(zvChunkFile* file, zvSampleDecoder** out, zvDecodedFormat* format);
// Up to n frames at the decoder's position in the player's PCM layout
// (signed, 16-bit in host order, interleaved); the frames written.
int32_t ReadSampleDecoder(zvSampleDecoder* decoder, uint8_t* out, int32_t n);
// 0, or -1 when the decoder cannot seek there.
int32_t SeekSampleDecoder(zvSampleDecoder* decoder, uint32_t frame);
void CloseSampleDecoder(zvSampleDecoder* decoder);
