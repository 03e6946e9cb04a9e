// Frames built a band of rows at a time over the frame workers: in each
// round the workers build up to `slots` consecutive bands, each in a slot of
// its own (a band bitmap the effect owns per slot), and then the calling
// thread shows them in order. While display blits go straight to the window
// (DisplayBlitsShareable) each worker shows the band it built at once
// instead: what the bands draw on the display must then never overlap. With
// a slot for every thread there are then no rounds: each thread builds and
// shows the next band in its own slot.
#pragma once

#include <cstdint>

struct zvBandRounds {
  void* context;
  int32_t rows;      // the frame's rows: bands cover 0 .. rows - 1
  int32_t bandRows;  // rows per band (the last band may have fewer)
  int32_t slots;     // bands per round, at least 1
  // Builds rows y0 .. y0 + count - 1 in the slot; any thread, bands of one
  // round at the same time.
  void (*build)(void* context, int32_t slot, int32_t y0, int32_t count);
  // Shows the slot's band: the calling thread in order of y0, or the thread
  // that built it (see above); it draws only through BlitToDisplay.
  void (*show)(void* context, int32_t slot, int32_t y0, int32_t count);
};

void RunBandRounds(const zvBandRounds* rounds);

// The most slots an effect gives its bands: the size of its per-slot arrays.
enum : int32_t { kMostSlots = 16 };

// The slots an effect gives the bands of a picture of width x height: one
// per frame worker thread, at most `most`; 1 when the picture is not shared
// out (FrameWorkersFor).
int32_t BandSlots(int32_t most, int32_t width, int32_t height);
