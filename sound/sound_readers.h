// The readers behind a sound stream, one per kind. A reader's open function
// fills the stream's format from the open file and returns 0, or -1 when it
// refuses the file (never an error of its own: the platform decoder then
// gets the file). Its read function reads n frames at the stream's
// position, n already cut to the frames that remain.
#pragma once

#include <cstdint>

#include "sound/sound_stream.h"

int32_t OpenIffSound(zvSoundStream* stream);
int32_t ReadIffSoundFrames(zvSoundStream* stream, uint8_t* buffer, int32_t n);

int32_t OpenWaveSound(zvSoundStream* stream);
int32_t ReadWaveFrames(zvSoundStream* stream, uint8_t* buffer, int32_t n);

// The platform decoders: 0 or the error the caller sees (1065 for samples,
// 1234 for music, 1000).
int32_t OpenPlatformDecoder(zvSoundStream* stream);
int32_t ReadPlatformFrames(zvSoundStream* stream, uint8_t* buffer, int32_t n, int32_t* end);
void SeekPlatformDecoder(zvSoundStream* stream, uint32_t frame);
uint32_t PlatformDecoderTime(zvSoundStream* stream);
void ClosePlatformDecoder(zvSoundStream* stream);

// Reads n bytes at offset (from the stream's head when they lie there); the
// bytes read (fewer at the end of the file), 0 on any failure.
int32_t ReadSoundBytes(zvSoundStream* stream, int64_t offset, void* buffer, int32_t n);
// The size of the open file in bytes.
int64_t SoundFileSize(zvChunkFile* file);
