// The audio device's output: SDL2 audio, or mixing along the virtual clock.
#include "platform/audio/audio_device.h"

#include <SDL.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/wave_capture.h"
#include "platform/files/assigns.h"
#include "platform/system/clock.h"
#include "platform/system/exit_status.h"
#include "platform/system/host_drivers.h"
#include "platform/system/host_trace.h"
#include "platform/system/setting_files.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"

namespace {

struct zvAudioDevice {
  zvMixer* mixer;
  void (*settle)();
  zvWaveCapture* capture;
  SDL_AudioDeviceID device;
  int32_t virtualClock;
  int64_t startUs;        // virtual clock: the time of frame 0
  int64_t framesDone;     // virtual clock: frames mixed so far
  int32_t bufferFrames;
  int16_t block[2 * ZV_AUDIO_BUFFER_FRAMES];
};

zvAudioDevice Device;
bool DeviceOpen = false;

// The capture ZV_AUDIO_CAPTURE names, opened by PrepareAudioCapture and
// taken by the device when it opens.
enum { ZV_CAPTURE_PATH_SIZE = 4096 };
zvWaveCapture* PreparedCapture = nullptr;
bool CaptureTried = false;

// The host path of name: assigns resolved, a relative path made absolute
// against the current directory. False when it cannot be had.
bool CapturePath(const char* name, char* out) {
  char host[ZV_CAPTURE_PATH_SIZE];
  if (!ResolveAssignPath(name, host, sizeof host)) return false;
  if (host[0] == '/') return std::snprintf(out, ZV_CAPTURE_PATH_SIZE, "%s", host) < ZV_CAPTURE_PATH_SIZE;
  char cwd[ZV_CAPTURE_PATH_SIZE];
  if (getcwd(cwd, sizeof cwd) == nullptr) return false;
  const char* slash = cwd[std::strlen(cwd) - 1] == '/' ? "" : "/";
  return std::snprintf(out, ZV_CAPTURE_PATH_SIZE, "%s%s%s", cwd, slash, host) < ZV_CAPTURE_PATH_SIZE;
}

void MixToCapture(zvAudioDevice* d, int16_t* out, int32_t frames) {
  RenderMixer(d->mixer, out, frames);
  if (d->capture != nullptr) WriteWaveCapture(d->capture, out, frames);
}

void SdlCallback(void* user, Uint8* stream, int length) {
  zvAudioDevice* d = static_cast<zvAudioDevice*>(user);
  MixToCapture(d, reinterpret_cast<int16_t*>(stream), length / 4);
}

// Mixes up to the clock's new time in blocks of one buffer.
void FollowClock(int64_t now) {
  zvAudioDevice* d = &Device;
  if (!DeviceOpen || !d->virtualClock) return;
  int64_t target = (now - d->startUs) * ZV_MIXER_RATE / 1000000;
  while (d->framesDone < target) {
    int64_t n = target - d->framesDone;
    if (n > ZV_VIRTUAL_BLOCK_FRAMES) n = ZV_VIRTUAL_BLOCK_FRAMES;
    if (d->settle != nullptr) d->settle();
    MixToCapture(d, d->block, int32_t(n));
    d->framesDone += n;
  }
}

// Virtual clock: when the mixer next calls the sound hook. Buffers asked for
// are filled first, so that what the last fill reported has arrived.
int64_t NextHookDue() {
  zvAudioDevice* d = &Device;
  if (!DeviceOpen || !d->virtualClock) return ZV_NO_DEADLINE;
  if (d->settle != nullptr) d->settle();
  int64_t frames;
  {
    std::lock_guard<std::mutex> hold(d->mixer->lock);
    frames = FramesToNextMixerHook(d->mixer);
  }
  if (frames < 0) return ZV_NO_DEADLINE;
  // At least one frame on, and rounded up: the mix reaches that frame there.
  const int64_t frame = d->framesDone + (frames > 0 ? frames : 1);
  return d->startUs + (frame * 1000000 + ZV_MIXER_RATE - 1) / ZV_MIXER_RATE;
}

// Closes the capture. One that could not be written whole leaves the old
// file as it was, and says so on standard error: the run has failed.
void EndCapture(zvWaveCapture* capture) {
  int error = CloseWaveCapture(capture);
  if (error == 0) return;
  const char* name = SettingFileName("ZV_AUDIO_CAPTURE");
  ReportSettingFile("ZV_AUDIO_CAPTURE", "write the audio capture", name != nullptr ? name : "", error, nullptr);
  NoteErrorReport();
}

}  // namespace

void PrepareAudioCapture() {
  if (CaptureTried) return;
  CaptureTried = true;
  const char* name = SettingFileName("ZV_AUDIO_CAPTURE");
  if (name == nullptr) return;
  char path[ZV_CAPTURE_PATH_SIZE];
  errno = ENAMETOOLONG;
  if (CapturePath(name, path)) PreparedCapture = OpenWaveCapture(path, ZV_MIXER_RATE);
  if (PreparedCapture == nullptr) ReportSettingFile("ZV_AUDIO_CAPTURE", "write the audio capture", name, errno, nullptr);
}

void ReleaseAudioCapture() {
  EndCapture(PreparedCapture);
  PreparedCapture = nullptr;
  CaptureTried = false;
}

int32_t OpenAudioDevice(zvMixer* mixer, void (*settle)()) {
  if (DeviceOpen) return 0;
  zvAudioDevice* d = &Device;
  d->mixer = mixer;
  d->settle = settle;
  d->capture = nullptr;
  d->device = 0;
  d->framesDone = 0;
  d->virtualClock = ClockIsVirtual();
  d->bufferFrames = d->virtualClock ? int32_t(ZV_VIRTUAL_BLOCK_FRAMES) : int32_t(ZV_AUDIO_BUFFER_FRAMES);
  PrepareAudioCapture();
  d->capture = PreparedCapture;
  PreparedCapture = nullptr;
  if (d->virtualClock) {
    d->startUs = ClockNowUs();
    DeviceOpen = true;
    SetVirtualClockListener(FollowClock);
    SetAudioDeadline(NextHookDue);
    return 0;
  }
  if (const char* driver = ChooseAudioDriver()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    EndCapture(d->capture);
    d->capture = nullptr;
    return ZV_ERR_AUDIO;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = ZV_MIXER_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = ZV_AUDIO_BUFFER_FRAMES;
  want.callback = SdlCallback;
  want.userdata = d;
  // SDL converts when the host wants another form; the mix is always ours.
  d->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EndCapture(d->capture);
    d->capture = nullptr;
    return ZV_ERR_AUDIO;
  }
  TraceHost("audio %s\n", SDL_GetCurrentAudioDriver());
  d->bufferFrames = have.samples > 0 ? int32_t(have.samples) : int32_t(ZV_AUDIO_BUFFER_FRAMES);
  DeviceOpen = true;
  SDL_PauseAudioDevice(d->device, 0);
  return 0;
}

void CloseAudioDevice() {
  if (!DeviceOpen) return;
  zvAudioDevice* d = &Device;
  if (d->virtualClock) {
    SetVirtualClockListener(nullptr);
    SetAudioDeadline(nullptr);
  } else {
    SDL_CloseAudioDevice(d->device);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  DeviceOpen = false;
  EndCapture(d->capture);
  d->capture = nullptr;
  CaptureTried = false;
}

int32_t AudioDeviceBufferFrames() { return Device.bufferFrames; }
