// Samples: a sound file read whole into memory in the player's PCM layout.
#pragma once

#include <cstdint>
#include <memory>

struct zvSampleBuffer {
  uint8_t* data;  // owned
  int32_t bits;
  int32_t bytesPerFrame;
  int32_t channels;
  int32_t frames;
  int32_t sound;  // the mixer's sound slot; 0 until the audio output loads it
};

// 0, or the open error (1045, 1065, 1000), 1278 "Cannot load audio stream
// as a sample!" when data length, bytes per frame or bits is 0, 1298 for
// bit depths other than 8 and 16.
int32_t LoadSampleFile(const char* name, zvSampleBuffer** out, uint32_t* dataLength, int32_t* rate,
                       int32_t* formatCode);
// A mono 8-bit buffer of frames bytes copied from data; format code 0.
int32_t CreateSampleBuffer(const int8_t* data, int32_t frames, zvSampleBuffer** out, int32_t* formatCode);
void FreeSampleBuffer(zvSampleBuffer* buffer);
// A sample buffer held by a scope, freed on every way out of it unless
// release() hands it on first.
struct zvFreeSampleBuffer {
  void operator()(zvSampleBuffer* buffer) const { FreeSampleBuffer(buffer); }
};
using zvOwnedSampleBuffer = std::unique_ptr<zvSampleBuffer, zvFreeSampleBuffer>;
// True when the file opens as a sample with non-zero data length, bytes per
// frame and bits.
bool IsSampleFile(const char* name);
