// Where the mixer's output goes. Under the virtual clock no host device is
// opened: the mixer runs on the thread that moves the clock, up to the new
// time, so that sound and waits keep exact step. Otherwise SDL2 audio
// (48 kHz, 16-bit stereo) pulls the mix from its callback. Either way
// ZV_AUDIO_CAPTURE=file.wav records what was mixed.
#pragma once

#include <cstdint>

struct zvMixer;

// The virtual-clock block is short enough that no music buffer half, at
// any rate a stream may have, starts and ends inside one block.
enum { ZV_AUDIO_BUFFER_FRAMES = 1024, ZV_VIRTUAL_BLOCK_FRAMES = 256 };

// Opens the capture that ZV_AUDIO_CAPTURE names, once, at the player's
// start: a relative path is taken from the directory current then (the one
// the player was started in), and a capture that cannot be made is said in
// one line on standard error. The device takes the capture when it opens
// (and prepares it itself when that has not happened).
void PrepareAudioCapture();
// Closes a prepared capture that no device took (a run without sound
// records an empty WAVE), and lets the next start read the setting again.
void ReleaseAudioCapture();

// settle (may be null) is called between blocks of a virtual-clock mix, so
// that buffers a block asked to be filled are filled before the next block.
// 0, or 1070 when the host device does not open.
int32_t OpenAudioDevice(zvMixer* mixer, void (*settle)());
void CloseAudioDevice();
// The frames of one host buffer (one virtual-clock block under the virtual clock).
int32_t AudioDeviceBufferFrames();
