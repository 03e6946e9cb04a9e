// Time per frame of every effect routine, at 640x480, 1920x1080 and
// 3840x2160: the time from one frame wait to the next (the first frame from
// the routine's start, its set-up included), on the monotonic clock, since
// the effects share their pixel work over the frame workers (ZV_THREADS=n
// chooses their number), with the virtual clock so that the waits themselves
// cost nothing. Beside it: one memcpy of a whole frame. Each size ends with
// the effect ids over their budget (8 ms a frame at 1920x1080 and below,
// 16.7 ms at 3840x2160).
//
// Then the runner's own work at 1920x1080 for each effect id: the preparation
// (RunTransition up to the effect's first frame: the checks, the new picture,
// its flattening, the snapshot) and the bookkeeping after the last frame, for
// a background picture, a brush with a mask and a layer that is hidden.
//
//   zv_bench_transitions [-s WxH] [effect ...]   (all ids and sizes when none is given)
//   ZV_FX_SHOTS=dir writes the middle frame of each effect at 640x480 there.
//   ZV_CPU_LEVEL=0|1 caps the vector paths (0 SSE2, 1 AVX2) to measure older processors.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "gfx/argb.h"
#include "gfx/cpu_level.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/store.h"
#include "platform/display/frame_log.h"
#include "platform/pictures/png_save.h"
#include "platform/system/clock.h"
#include "transitions/frame_workers.h"
#include "transitions/transition.h"
#include "transitions/transition_run.h"

namespace {

double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The processor time of all the program's threads.
double ProcessCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Frames are timed on the wall clock: their work is shared over threads.
double WallMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The budget of one frame at a size.
double BudgetMs(int32_t w, int32_t h) { return (int64_t)w * h > 1920 * 1080 ? 16.7 : 8.0; }

struct FrameTimes {
  double last;
  std::vector<double> frames;
  double lastCpu = 0, cpu = 0;  // processor time of all threads: at the last frame, and in all
  size_t shotAt = SIZE_MAX;  // the frame whose picture is written to shotName
  std::string shotName;
};

void OnFrame(void* context) {
  FrameTimes* t = static_cast<FrameTimes*>(context);
  double now = WallMs();
  if (t->frames.size() == t->shotAt) {
    int32_t left = 0, top = 0;
    zvBitmap* w = WindowBitmap(&left, &top);
    uint8_t* argb = ReadBitmapARGB(w, w->Width, w->Height);
    if (argb == nullptr || SavePNGAlpha(t->shotName.c_str(), argb, w->Width, w->Height, 0) != 0)
      std::fprintf(stderr, "cannot write %s\n", t->shotName.c_str());
    FreeARGB(argb);
  }
  t->frames.push_back(now - t->last);
  double cpu = ProcessCpuMs();
  t->cpu += cpu - t->lastCpu;
  t->lastCpu = cpu;
  t->last = WallMs();
}

// The new picture: orange and white squares with a grey ramp, so that it
// stands apart from the old one in the shots.
zvBitmap* Checkers(int32_t w, int32_t h) {
  zvBitmap* bm = AllocScreenBitmap(w, h);
  for (int32_t y = 0; y < h; y += 8)
    for (int32_t x = 0; x < w; x += 8) {
      uint32_t ramp = (uint32_t)(y * 255 / h) & 0xFF;
      FillRectRGB(bm, x, y, 8, 8, ((x / 64 + y / 64) & 1) ? 0xFF8000u : (ramp << 16 | ramp << 8 | ramp));
    }
  return bm;
}

zvBitmap* Picture(int32_t w, int32_t h, uint32_t seed) {
  zvBitmap* bm = AllocScreenBitmap(w, h);
  for (int32_t y = 0; y < h; y += 8)
    for (int32_t x = 0; x < w; x += 8) FillRectRGB(bm, x, y, 8, 8, ((uint32_t)(x * 31 + y * 17) * seed) & 0xFFFFFF);
  return bm;
}

// Plays the effect once and prints its frame times; with a shot name the
// picture of frame shotAt is written there instead. The frame count; *over
// is set when a frame went over the size's budget.
size_t Measure(int32_t effect, int32_t w, int32_t h, int32_t speed, bool* over, size_t shotAt = SIZE_MAX,
               const std::string& shotName = "") {
  zvEffectRoutine routine = EffectRoutine(effect);
  *over = false;
  if (routine == nullptr) return 0;
  zvBitmap* bg = Picture(w, h, 3);
  AddBGPicRecord(1, w, h, nullptr, bg, nullptr, -1, nullptr);
  DisplayBackStore = AllocScreenBitmap(w, h);
  BlitBitmap(bg, 0, 0, DisplayBackStore, 0, 0, w, h);
  SetDisplayTarget(1);
  zvBitmap* window = AllocScreenBitmap(w, h);
  BlitBitmap(bg, 0, 0, window, 0, 0, w, h);
  SetWindowBitmap(window, 0, 0);
  zvBitmap* pic = Checkers(w, h);
  zvTransitionParams p{};
  p.effect = effect;
  p.speed = speed;
  p.param = -1;
  p.width = w;
  p.height = h;
  p.destWidth = w;
  p.destHeight = h;
  p.newPicture = pic;
  if (SnapshotFor(effect) != SNAPSHOT_NONE) {
    p.oldPicture = AllocScreenBitmap(w, h);
    BlitBitmap(window, 0, 0, p.oldPicture, 0, 0, w, h);
  }
  FrameTimes t{WallMs(), {}, 0, 0, shotAt, shotName};
  t.lastCpu = ProcessCpuMs();
  SetFrameObserver(OnFrame, &t);
  int32_t code = routine(&p);
  SetFrameObserver(nullptr, nullptr);
  // The first frame also holds the routine's set-up (work memory, tables).
  double worst = 0, sum = 0, first = t.frames.empty() ? 0.0 : t.frames[0];
  for (size_t i = 1; i < t.frames.size(); i++) {
    sum += t.frames[i];
    if (t.frames[i] > worst) worst = t.frames[i];
  }
  size_t n = t.frames.size();
  const double budget = BudgetMs(w, h);
  *over = worst > budget || first > budget;
  // Besides the wall clock: the processor time of all threads per frame,
  // what the frame would cost on one thread (it tells a loaded machine's
  // waits from the work).
  if (shotAt == SIZE_MAX)
    std::printf("%4d  %4dx%-4d  %5zu frames  first (with set-up) %7.3f ms  later: mean %7.3f ms  worst %7.3f ms  "
                "(all threads' CPU %7.3f ms a frame)%s%s\n",
                effect, w, h, n, first, n > 1 ? sum / (double)(n - 1) : 0.0, worst, n > 0 ? t.cpu / (double)n : 0.0,
                *over ? "  OVER BUDGET" : "", code != 0 ? "  (error)" : "");
  SetWindowBitmap(nullptr, 0, 0);
  DisposeBitmap(window);
  DisposeBitmap(pic);
  DisposeBitmap(p.oldPicture);
  DisposeBitmap(DisplayBackStore);
  DisplayBackStore = nullptr;
  ResetDrawTarget();
  FreeAllBGPics();
  return n;
}

// The runner around a routine that plays no frame: the time until the
// routine starts and the time after it returns.
double routineStart = 0, routineEnd = 0;
int32_t NoFrames(zvTransitionParams*) {
  routineStart = CpuMs();
  routineEnd = CpuMs();
  return 0;
}

struct RunnerTimes {
  double prepare = 0, record = 0;
};

RunnerTimes TimeRun(zvTransitionParams p, int reps) {
  RunnerTimes t;
  for (int i = 0; i < reps; i++) {
    double start = CpuMs();
    routineStart = routineEnd = start;
    RunTransition(&p);
    double end = CpuMs();
    t.prepare += routineStart - start;
    t.record += end - routineEnd;
  }
  t.prepare /= reps;
  t.record /= reps;
  return t;
}

void MeasureRunner(const std::vector<int32_t>& effects) {
  const int32_t w = 1920, h = 1080;
  AddBGPicRecord(1, w, h, nullptr, Picture(w, h, 3), nullptr, -1, nullptr);
  AddBGPicRecord(2, w, h, nullptr, Picture(w, h, 5), nullptr, -1, nullptr);
  DisplayBackStore = AllocScreenBitmap(w, h);
  BlitBitmap(FindBGPic(1)->bitmap, 0, 0, DisplayBackStore, 0, 0, w, h);
  SetDisplayTarget(1);
  zvBitmap* window = AllocScreenBitmap(w, h);
  SetWindowBitmap(window, 0, 0);
  // Brush 5: 800x600 with a mask of stripes; brush 6 of the same size shown
  // as a layer on both pictures.
  for (int32_t id : {5, 6}) {
    AddBrushRecord(id, 800, 600, nullptr, Picture(800, 600, (uint32_t)id), -1, nullptr, nullptr);
    zvBrush* b = FindBrush(id);
    b->mask = AllocMaskPlane(b->bitmap, 800, 600, 1);
    for (int32_t y = 0; y < 600; y++)
      for (int32_t x = 0; x < 800; x++) SetMaskBit(b->mask->Planes[0] + (size_t)y * b->mask->BytesPerRow, x, (x / 7 + y / 5) % 2);
  }
  EffectRoutineOverride = NoFrames;
  std::printf("runner at %dx%d, CPU ms per call: preparation (up to the first frame) / bookkeeping\n", w, h);
  std::printf("  id      BGPic          brush+mask     hidden layer\n");
  int32_t shown = 1;
  for (int32_t e : effects) {
    if (e == 113 || IsScrollEffect(e) || e < 0 || e >= ZV_FX_EFFECT_COUNT) continue;
    zvTransitionParams pic{};
    pic.kind = ZV_FX_KIND_BGPIC;
    pic.effect = e;
    pic.speed = -1;
    pic.param = -1;
    // Alternate between the two pictures so that each run shows a new one.
    RunnerTimes tb{};
    for (int i = 0; i < 4; i++) {
      shown = 3 - shown;
      pic.id = shown;
      RunnerTimes one = TimeRun(pic, 1);
      tb.prepare += one.prepare / 4;
      tb.record += one.record / 4;
    }
    DrawTarget.layersOn = 0;
    zvTransitionParams brush = pic;
    brush.kind = ZV_FX_KIND_BRUSH;
    brush.id = 5;
    brush.x = 500;
    brush.y = 300;
    RunnerTimes tr = TimeRun(brush, 4);
    DrawTarget.layersOn = 1;
    AddLayer(OBJ_BRUSH, 6, 400, 200, 800, 600, nullptr, nullptr, nullptr, nullptr);
    zvTransitionParams layer = pic;
    layer.kind = ZV_FX_KIND_HIDELAYER;
    layer.id = CurrentTarget->layers.count;
    layer.reverse = 1;
    RunnerTimes tl{};
    for (int i = 0; i < 4; i++) {
      CurrentTarget->layers.last->hidden = 0;
      RunnerTimes one = TimeRun(layer, 1);
      tl.prepare += one.prepare / 4;
      tl.record += one.record / 4;
    }
    FreeBGPicLayers(CurrentTarget, 0);
    DrawTarget.layersOn = 0;
    std::printf("%4d  %6.2f / %5.2f  %6.2f / %5.2f  %6.2f / %5.2f\n", e, tb.prepare, tb.record, tr.prepare, tr.record,
                tl.prepare, tl.record);
  }
  EffectRoutineOverride = nullptr;
  SetWindowBitmap(nullptr, 0, 0);
  DisposeBitmap(window);
  DisposeBitmap(DisplayBackStore);
  DisplayBackStore = nullptr;
  ResetDrawTarget();
  FreeAllBrushes();
  FreeAllBGPics();
}

}  // namespace

int main(int argc, char** argv) {
  SelectClock(ZV_CLOCK_VIRTUAL);
  if (const char* level = std::getenv("ZV_CPU_LEVEL")) LimitCpuLevel(std::atoi(level));
  std::srand(1);
  std::vector<int32_t> effects;
  std::vector<std::array<int32_t, 2>> sizes;
  for (int i = 1; i < argc; i++) {
    int32_t w = 0, h = 0;
    if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 &&
        h > 0) {
      sizes.push_back({w, h});
      i++;
    } else {
      effects.push_back(std::atoi(argv[i]));
    }
  }
  if (effects.empty())
    for (int32_t e = 0; e < ZV_FX_EFFECT_COUNT; e++) effects.push_back(e);
  if (sizes.empty()) sizes = {{640, 480}, {1920, 1080}, {3840, 2160}};
  std::printf("frame workers: %d thread(s)\n", FrameWorkerThreads());
  for (const auto& s : sizes) {
    std::vector<uint8_t> a((size_t)s[0] * s[1] * 4, 1), b(a.size());
    double t0 = WallMs();
    for (int i = 0; i < 20; i++) {
      std::memcpy(b.data(), a.data(), a.size());
      a[i] = b[i + 1];
    }
    std::printf("memcpy of one %dx%d frame: %.3f ms\n", s[0], s[1], (WallMs() - t0) / 20);
    std::string overList;
    for (int32_t e : effects) {
      bool over = false, ignored = false;
      size_t n = Measure(e, s[0], s[1], -1, &over);
      if (over) overList += " " + std::to_string(e);
      // ZV_FX_SHOTS=dir: the middle frame of every effect at the smaller size,
      // as dir/fx-<id>.png, to look at.
      const char* shots = std::getenv("ZV_FX_SHOTS");
      if (shots != nullptr && n > 0 && s[0] == 640)
        Measure(e, s[0], s[1], -1, &ignored, n / 2, std::string(shots) + "/fx-" + std::to_string(e) + ".png");
    }
    std::printf("over %.1f ms at %dx%d:%s\n", BudgetMs(s[0], s[1]), s[0], s[1],
                overList.empty() ? " none" : overList.c_str());
  }
  MeasureRunner(effects);
  StopFrameWorkers();
  return 0;
}
