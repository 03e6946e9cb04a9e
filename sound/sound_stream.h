// Sound files as PCM: one stream record serves both a sample read whole and
// music read a block of frames at a time. IFF 8SVX, IFF 16SV and RIFF WAVE
// are read here; every other file goes to the platform decoders (libsndfile
// for samples, libmpg123 for music).
//
// PCM layout everywhere: signed samples, 16-bit samples in the host's byte
// order (what the mixer and the audio device take as they are), stereo
// interleaved left then right.
#pragma once

#include <cstdint>
#include <memory>

struct zvChunkFile;
struct zvSampleDecoder;
struct zvMpegDecoder;

enum zvSoundKind {
  ZV_SOUND_UNKNOWN = 0,
  ZV_SOUND_8SVX = 1,
  ZV_SOUND_16SV = 2,
  ZV_SOUND_WAVE = 3,
  ZV_SOUND_DECODER = 4,
};

// The platform decoder behind a stream of kind 4: one of the two is set.
struct zvPlatformDecoder {
  zvSampleDecoder* sample;  // samples (music flag 0)
  zvMpegDecoder* mpeg;      // music (music flag 1)
};

struct zvSoundStream {
  zvChunkFile* file;  // own readers
  int32_t bits;           // 8 or 16
  int32_t bytesPerFrame;  // channels * bits / 8
  int32_t channels;       // 1 or 2
  int32_t rate;           // frames per second
  int32_t compression;    // IFF sCompression
  uint32_t dataLength;    // PCM bytes
  uint32_t totalFrames;
  uint32_t frames;
  uint32_t blockFrames;   // frames of one channel block of a stereo IFF body as declared
  uint32_t position;      // next frame to read
  int32_t dataOffset;     // file position of the first sample byte
  int32_t framesPerReadUnit;
  int32_t bytesRead, framesRead;
  int32_t kind;           // zvSoundKind
  int32_t formatCode;     // 0 mono 8, 1 stereo 8, 2 mono 16, 3 stereo 16, -1 other
  int32_t loopCounter, loopsWanted;
  int32_t bitRate;
  uint8_t* splitBuffer;   // one channel block of a stereo IFF body
  uint32_t splitBufferSize;
  int32_t positionSeconds, positionMicros;  // set by seeking
  int32_t music;          // 1 opened as music, 0 as sample
  zvPlatformDecoder* decoder;
  // The file's first bytes, read once when it is opened, so that walking
  // the chunks of a header costs no further reads.
  int32_t headLength;
  uint8_t head[4096];
};

// 0, or 1045 (the file does not open), 1000, or the platform decoder's code
// (1065 for samples, 1234 for music). The name goes to the error text first.
int32_t OpenSoundStream(const char* name, int32_t music, zvSoundStream** out);
// Reads up to frames frames into buffer (frames * bytes per frame bytes);
// returns the frames read and sets *end (when given) when fewer than asked
// were left.
int32_t ReadStreamFrames(zvSoundStream* stream, uint8_t* buffer, int32_t frames, int32_t* end);
void SeekStream(zvSoundStream* stream, uint32_t frame);
// The position in ms: the next frame to read, or for a platform decoder the
// frame it has reached. Only for the thread that reads the stream.
int64_t StreamTimeMs(zvSoundStream* stream);
void CloseStream(zvSoundStream* stream);
// A stream held by a scope, closed on every way out of it unless release()
// hands it on first.
struct zvCloseStream {
  void operator()(zvSoundStream* stream) const { CloseStream(stream); }
};
using zvOwnedSoundStream = std::unique_ptr<zvSoundStream, zvCloseStream>;

// 0 gives 1, 1 and 2 give 2, 3 gives 4, others 0.
int32_t BytesPerFrame(int32_t formatCode);
// The format code of channels and bits; -1 for anything but 8 or 16 bits.
int32_t SoundFormatCode(int32_t channels, int32_t bits);
// "IFF 8SVX", "IFF 16SV", "RIFF WAVE", "MPEG Audio" for kinds 1 to 4; null
// for others.
const char* SoundKindName(int32_t kind);
