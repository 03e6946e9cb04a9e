// The capture of the mixed output (ZV_AUDIO_CAPTURE=file.wav): a RIFF WAVE
// of 48 kHz 16-bit stereo PCM, written to a replacement file beside the
// target that takes its place when the capture is closed.
#pragma once

#include <cstdint>

struct zvWaveCapture;

// Null when the file cannot be made.
zvWaveCapture* OpenWaveCapture(const char* path, int32_t rate);
// Appends frames stereo frames; data past 2 GB is dropped.
void WriteWaveCapture(zvWaveCapture* capture, const int16_t* frames, int32_t count);
// Writes the sizes, closes and renames the file over the target: 0. When
// any write of the capture fell short, or the replacement failed, the
// target stays as it was and the errno of the cause is returned.
int CloseWaveCapture(zvWaveCapture* capture);
