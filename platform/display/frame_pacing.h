// Frame pacing: every animated step ends in WaitFrame, which follows the
// display's refresh rate or the lower rate the script chose.
#pragma once

#include <cstdint>

extern int32_t FramePacingMode;     // 0 follow the vertical blank, 1 a limit is set
extern int32_t FrameRateLimit;      // frames per second in mode 1
extern int32_t DisplayRefreshRate;  // of the screen the window is on; 60 when unknown
extern int64_t LastFrameTime;       // clock microseconds of the last paced frame

// SetHostValue 31: v > 0 sets mode 1 and the limit v; 0 sets mode 0 and the
// limit to the refresh rate.
void SetFrameRateLimit(int32_t v);
// The window has opened: the refresh rate is taken from the screen (refresh
// in Hz, 0 when unknown), the limit becomes the refresh rate, the mode stays.
void StartFramePacing(int32_t refreshHz);
// Back to the start-up state (mode 0, 60 Hz).
void ResetFramePacing();

// Waits for the next vertical blank, then in mode 1 sleeps (pumping events)
// for what is left of the frame, and notes the time.
void WaitFrame();
// The wait for the next vertical blank alone: the next whole refresh period
// of the clock. The display is presented there, and the pump is marked
// pending (the sleep looks at no messages; the caller pumps after it).
void WaitVerticalBlank();
