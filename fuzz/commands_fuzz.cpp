// Fuzz target: every registered command, called in sequences that the input
// spells out (see command_calls.h), with arguments drawn from a table of edge
// values, the script constants, numbers and texts from the input, paths inside
// a scratch directory, and the numbers earlier calls of the same input took or
// gave (the ids of live, freed and other-type objects).
//
// One headless player runs them: dummy video and audio drivers, a display of
// 80 x 60, the virtual clock, requesters that cancel, a small memory budget
// (the pictures are charged to it, as in the player, so that no input spends
// seconds on a picture of hundreds of megabytes), and a scratch directory (in
// memory, under /dev/shm, where the system has that) that is the current
// directory and holds every assign (T:, RAM:, ENV:, PROGDIR:, FONTS:, LOCALE:).
// Its machine is opened once, on the first input, with every library's commands
// and constants registered and the callers defined; a snapshot of every table
// the registry and the globals reach is taken then. Each input starts the
// libraries (their start functions, as their opens end) and opens the display
// as the player does, calls its commands as a script with ExitOnError(False)
// would, each in a protected call, and cleans the libraries and the display up
// again; then the snapshot's tables get their entries back and everything else
// the input made is collected, so that every input, the first as any other,
// starts from the same machine (an input run alone behaves as within a run, but
// for the addresses of objects). What the system layer keeps for the whole run
// (timer requests, the host's input state, the frame pacing) is reset with the
// libraries. The scratch directory is emptied, but for the folders behind the
// assigns, before an input that follows one that changed anything in it (an
// inotify watch tells).
//
// A call that would wait or play for ever (input that never comes, an anim
// played until the program quits) gets the break, as a user's Ctrl-C would end
// it, after ZV_CALL_BUDGET_MS of the virtual clock, or ZV_CALL_REAL_MS of real
// time (ZV_INPUT_REAL_MS for the whole input, after which no further call
// starts). A loop that neither waits nor pumps events stays a hang, for the
// fuzzer to report. Functions passed as arguments run the next call of the
// input when they are called back (at most two deep).
//
// Refused here (they never reach the command): Execute and Run start host
// programs from a command line, which nothing keeps inside the scratch
// directory. ZV_FUZZ_SKIP (a comma-separated list of command names) leaves more
// out, for local runs only; ZV_FUZZ_TRACE lists each call and its outcome (and
// its real time) on standard error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/library_table.h"
#include "fuzz/command_calls.h"
#include "fuzz/fuzz_support.h"
#include "gfx/memory_charge.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/host_values.h"
#include "platform/files/assigns.h"
#include "platform/files/temporary_dir.h"
#include "platform/system/clock.h"
#include "platform/system/signals.h"
#include "platform/system/timer_requests.h"
#include "platform/system/waits.h"
#include "player/broker.h"
#include "player/event_pump.h"
#include "player/event_queue.h"
#include "player/line_range.h"
#include "player/memory_budget.h"
#include "player/options.h"
#include "player/player_state.h"
#include "player/runtime.h"
#include "player/system_open.h"
#include "tools/zvc/zvc.h"
#include "vm/api.h"
#include "vm/aux_names.h"
#include "vm/call.h"
#include "vm/chunk_loader.h"
#include "vm/debug.h"
#include "vm/error.h"
#include "vm/object.h"
#include "vm/state.h"

namespace {

// Virtual time one call may take before the break ends it.
enum { ZV_DISPLAY_WIDTH = 80, ZV_DISPLAY_HEIGHT = 60, ZV_CALL_BUDGET_MS = 2000, ZV_CALL_REAL_MS = 1000,
       ZV_INPUT_REAL_MS = 4000, ZV_MAX_CALLS = 256, ZV_CALLBACK_DEPTH = 2, ZV_MADE_IDS = 32, ZV_WATCH_MS = 5 };
constexpr uint64_t MEMORY_BUDGET = uint64_t(16) << 20;

const char* const RefusedCommands[] = {"execute", "run"};

const char* const Paths[] = {
    "f", "d", "d/f", "d/e/f", "", "#?", "*", "f#?", "f.iff", "f.png", "f.wav", "f.mod", "f.txt",
    "T:", "T:f", "RAM:", "RAM:f", "ENV:f", "PROGDIR:f", "FONTS:", "FONTS:f.font", "LOCALE:f",
};
constexpr size_t PathCount = sizeof Paths / sizeof Paths[0];

struct Command {
  uint32_t hash;
  std::string name;  // lower case: the global it is registered under
};

struct Constant {
  bool isText;
  double number;
  std::string text;
};

// The memory of a table as its entries were: a table whose parts are still
// where they were and hold the same bytes holds the same keys and values,
// which is told far sooner than by walking it.
struct TableImage {
  const VmTable* table = nullptr;
  const VmValue* array = nullptr;
  const VmTableNode* hash = nullptr;
  int32_t arraySize = 0;
  uint8_t log2HashSize = 0;
  std::vector<uint8_t> bytes;

  size_t ArrayBytes() const { return size_t(arraySize) * sizeof(VmValue); }
  size_t HashBytes() const { return (size_t(1) << log2HashSize) * sizeof(VmTableNode); }

  void Take(const VmTable* t) {
    table = t;
    array = t->array;
    hash = t->hash;
    arraySize = t->arraySize;
    log2HashSize = t->log2HashSize;
    bytes.resize(ArrayBytes() + HashBytes());
    if (ArrayBytes() != 0) std::memcpy(bytes.data(), array, ArrayBytes());
    std::memcpy(bytes.data() + ArrayBytes(), hash, HashBytes());
  }

  bool Same() const {
    return table->array == array && table->hash == hash && table->arraySize == arraySize &&
           table->log2HashSize == log2HashSize && (ArrayBytes() == 0 || std::memcmp(bytes.data(), array, ArrayBytes()) == 0) &&
           std::memcmp(bytes.data() + ArrayBytes(), hash, HashBytes()) == 0;
  }
};

// What stays from one input to the next.
struct Harness {
  bool ready = false;
  char scratch[256] = {};
  int startDirectory = -1;  // the current directory outside the inputs
  std::vector<Command> commands;  // by hash
  std::vector<Constant> constants;  // by name
  std::string bigText;
  std::vector<uint8_t> callers;  // the compiled callers (CallerSource)
  bool trace = false;  // ZV_FUZZ_TRACE: each call on standard error
  std::vector<std::string> kept;  // the scratch folders every input finds (from the scratch directory)
  int watch = -1;  // the inotify instance watching them
  VmThread* L = nullptr;  // the machine, kept from one input to the next
  std::vector<int> snapshotCounts;  // the entries of each table of the snapshot
  std::vector<TableImage> images;  // and the bytes that held them
};
Harness H;

// One input being run.
struct Run {
  const uint8_t* data;
  size_t size;
  size_t pos;
  int calls;
  int depth;
  std::vector<double> made;
};
Run R;

int64_t CallDeadlineUs = INT64_MAX;

// ---- Reading the input ----------------------------------------------------------------

uint8_t Byte() { return R.pos < R.size ? R.data[R.pos++] : 0; }

uint64_t Bytes(int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v |= uint64_t(Byte()) << (8 * i);
  return v;
}

// ---- Values ---------------------------------------------------------------------------

VmCommandResult Callback(VmThread* L);
void PushArgument(VmThread* L);

// Any field of the fields table reads as a value drawn from the input.
VmCommandResult FieldValue(VmThread* L) {
  PushArgument(L);
  return 1;
}

void PushFieldsTable(VmThread* L) {
  VmNewTable(L);
  VmNewTable(L);
  VmPushString(L, "__index");
  VmPushNativeClosure(L, FieldValue, 0);
  VmRawSet(L, -3);
  VmSetMetatable(L, -2);
}

void PushArrayTable(VmThread* L) {
  VmNewTable(L);
  for (int i = 0; i < 4; i++) {
    if (i == 3) VmPushString(L, "a");
    else VmPushNumber(L, i + 1);
    VmRawSetInt(L, -2, i);
  }
}

void PushEdge(VmThread* L, uint8_t entry) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  static const double numbers[] = {0, 1, -1, 2, -2, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0,
                                   4294967295.0, 4294967296.0, 9007199254740992.0, 1e308, -1e308, 0.5, -0.5,
                                   inf, -inf, std::numeric_limits<double>::quiet_NaN()};
  static const char* const texts[] = {"", "abc", "12abc", " 12 ", "0x10", "$FF", "1e400", "50%", "150%", "-5%", "%",
                                      nullptr, "%s%d%n%x%%", "[b]x[/b][color=$FF0000]y\n\tz"};
  constexpr int numberCount = sizeof numbers / sizeof numbers[0];  // entries 1..19
  constexpr int textCount = sizeof texts / sizeof texts[0];        // entries 20..33
  static_assert(1 + numberCount + textCount == ZV_EDGE_TABLE, "the seeds name these entries");
  constexpr int count = ZV_EDGE_FUNCTION + 3;
  int e = entry % count;
  if (e == ZV_EDGE_NIL) {
    VmPushNil(L);
  } else if (e < 1 + numberCount) {
    VmPushNumber(L, numbers[e - 1]);
  } else if (e < ZV_EDGE_TABLE) {
    const char* t = texts[e - 1 - numberCount];
    if (t == nullptr) VmPushStringLen(L, H.bigText.data(), H.bigText.size());
    else VmPushString(L, t);
  } else if (e == ZV_EDGE_TABLE) {
    VmNewTable(L);
  } else if (e == ZV_EDGE_ARRAY) {
    PushArrayTable(L);
  } else if (e == ZV_EDGE_FIELDS) {
    PushFieldsTable(L);
  } else if (e == ZV_EDGE_FUNCTION) {
    VmPushNativeClosure(L, Callback, 0);
  } else if (e == ZV_EDGE_FUNCTION + 1) {
    VmPushString(L, "4294967295");
  } else {
    VmPushNumber(L, 1e-310);
  }
}

void PushConstant(VmThread* L, uint32_t index) {
  if (H.constants.empty()) {
    VmPushNil(L);
    return;
  }
  const Constant& c = H.constants[index % H.constants.size()];
  if (c.isText) VmPushStringLen(L, c.text.data(), c.text.size());
  else VmPushNumber(L, c.number);
}

// Text from the input that names nothing outside the current directory: no
// slash, no colon (assigns and volumes), and never only dots.
void PushText(VmThread* L) {
  size_t n = Byte();
  std::string t;
  bool onlyDots = true;
  for (size_t i = 0; i < n && R.pos < R.size; i++) {
    char c = char(Byte());
    if (c == '/' || c == ':') c = '_';
    onlyDots = onlyDots && c == '.';
    t += c;
  }
  if (!t.empty() && onlyDots) t[0] = '_';
  VmPushStringLen(L, t.data(), t.size());
}

void PushArgument(VmThread* L) {
  VmCheckStack(L, 4);
  switch (Byte() % ZV_ARG_KIND_COUNT) {
    case ZV_ARG_EDGE: PushEdge(L, Byte()); break;
    case ZV_ARG_CONSTANT: PushConstant(L, uint32_t(Byte()) << 8 | Byte()); break;
    case ZV_ARG_MADE_ID: {
      uint8_t i = Byte();
      VmPushNumber(L, R.made.empty() ? 1 : R.made[i % R.made.size()]);
      break;
    }
    case ZV_ARG_SMALL: VmPushNumber(L, Byte()); break;
    case ZV_ARG_NEGATIVE: VmPushNumber(L, -1.0 - Byte()); break;
    case ZV_ARG_INT32: VmPushNumber(L, int32_t(uint32_t(Bytes(4)))); break;
    case ZV_ARG_DOUBLE: {
      uint64_t bits = Bytes(8);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      VmPushNumber(L, d);
      break;
    }
    case ZV_ARG_TEXT: PushText(L); break;
    default: VmPushString(L, Paths[Byte() % PathCount]); break;
  }
}

void Remember(double n) {
  if (!std::isfinite(n)) return;
  for (double m : R.made)
    if (m == n) return;
  if (R.made.size() < ZV_MADE_IDS) R.made.push_back(n);
}

// ---- Calls ----------------------------------------------------------------------------

// Commands are called from script functions, one per argument count, so that
// a command's error code takes the script's way (LastError, ExitOnError, the
// failing command named) and the pump runs as the script's line hook.
enum { ZV_MAX_ARGS = 15 };
std::string CallerName(int argc) { return "zvfuzzcall" + std::to_string(argc); }

std::vector<uint8_t> CompileCallers() {
  std::string source;
  for (int n = 0; n <= ZV_MAX_ARGS; n++) {
    std::string params, args;
    for (int i = 1; i <= n; i++) {
      params += ", a" + std::to_string(i);
      args += (i > 1 ? ", a" : "a") + std::to_string(i);
    }
    source += "function " + CallerName(n) + "(f" + params + ")\n  local r = f(" + args + ")\n  return r\nend\n";
  }
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, "=commands", ZvcOptions{}, &out, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return out.chunk;
}

// Defines the callers as globals.
bool LoadCallers(VmThread* L) {
  FuzzBlockReader reader{H.callers.data(), H.callers.size(), 0, 0, {}};
  return VmLoadChunk(L, ReadFuzzBlocks, &reader, "=commands") == 0 && VmProtectedCall(L, 0, 0, 0) == 0;
}

const Command* ChooseCommand(uint32_t selector) {
  auto it = std::lower_bound(H.commands.begin(), H.commands.end(), selector,
                             [](const Command& c, uint32_t s) { return c.hash < s; });
  if (it == H.commands.end()) it = H.commands.begin();
  return it == H.commands.end() ? nullptr : &*it;
}

int64_t HarnessDeadline() {
  // The break ends whatever still waits once the call's time is spent.
  if (ClockNowUs() >= CallDeadlineUs) SignalMainTask(SIGBREAKF_CTRL_C);
  return CallDeadlineUs;
}

// Loops that play frames or pump events without ever waiting for signals
// (PlayAnim for ever, moves) see the break through the pump: a watcher
// thread gives it once the call's virtual time is spent, or its real time
// (which also ends loops that keep the virtual clock still).
struct Watch {
  std::mutex lock;
  int64_t virtualDeadlineUs = INT64_MAX;
  std::chrono::steady_clock::time_point realDeadline = std::chrono::steady_clock::time_point::max();
};
Watch W;

// The watcher looks every ZV_WATCH_MS: a wake-up costs a system call or two,
// which a look every millisecond made a good part of an input's time.
void WatchCalls() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ZV_WATCH_MS));
    std::lock_guard<std::mutex> hold(W.lock);
    if (ClockNowUs() >= W.virtualDeadlineUs || std::chrono::steady_clock::now() >= W.realDeadline)
      SignalMainTask(SIGBREAKF_CTRL_C);
  }
}

// Starts the next call's time (or, with done, ends the last one) and drops
// any break the last one left.
void StartCallTime(std::chrono::steady_clock::time_point inputEnd, bool done) {
  std::lock_guard<std::mutex> hold(W.lock);
  vmEngine.QuitFlag = 0;
  TakeSignals(SIGBREAKF_CTRL_C);
  CallDeadlineUs = done ? INT64_MAX : ClockNowUs() + int64_t(ZV_CALL_BUDGET_MS) * 1000;
  W.virtualDeadlineUs = CallDeadlineUs;
  auto callEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZV_CALL_REAL_MS);
  W.realDeadline = done ? std::chrono::steady_clock::time_point::max() : std::min(callEnd, inputEnd);
}

// Calls the next command of the input; false at the input's end.
bool RunNextCall(VmThread* L) {
  if (R.pos + 4 > R.size || R.calls >= ZV_MAX_CALLS) return false;
  R.calls++;
  uint32_t selector = uint32_t(Bytes(3));
  selector = (selector & 0xFF) << 16 | (selector & 0xFF00) | selector >> 16;  // big-endian
  int argc = Byte() & ZV_MAX_ARGS;
  const Command* command = ChooseCommand(selector);
  if (command == nullptr) return false;
  int base = VmGetTop(L);
  VmCheckStack(L, argc + 8);
  VmPushString(L, CallerName(argc).c_str());
  VmRawGet(L, VM_GLOBALSINDEX);
  VmPushString(L, command->name.c_str());
  VmRawGet(L, VM_GLOBALSINDEX);
  for (int i = 0; i < argc; i++) PushArgument(L);
  if (VmType(L, base + 1) != VM_TFUNCTION || VmType(L, base + 2) != VM_TFUNCTION) {
    VmSetTop(L, base);
    return true;
  }
  double firstArg = argc > 0 && VmType(L, base + 3) == VM_TNUMBER ? VmToNumber(L, base + 3) : NAN;
  auto begun = std::chrono::steady_clock::now();
  int status = VmProtectedCall(L, argc + 1, 1, 0);
  if (H.trace) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count();
    std::fprintf(stderr, "%*s%s/%d -> %d (last error %d, %lld us)\n", 2 * R.depth, "", command->name.c_str(), argc,
                 status, int(vmEngine.LastError), static_cast<long long>(us));
  }
  if (status == 0) {
    Remember(firstArg);
    if (VmType(L, -1) == VM_TNUMBER) Remember(VmToNumber(L, -1));
  }
  VmSetTop(L, base);
  return true;
}

// A function the script passed: runs the next call of the input, then
// answers with a number from it.
VmCommandResult Callback(VmThread* L) {
  if (R.depth < ZV_CALLBACK_DEPTH) {
    R.depth++;
    RunNextCall(L);
    R.depth--;
  }
  VmPushNumber(L, Byte() % 3);
  return 1;
}

// ---- The player -----------------------------------------------------------------------

// Removes everything below the directory fd (which it closes), without
// following links; directories a command shut are opened again first. The
// folders keep names (paths from the scratch directory, at being fd's) stay,
// emptied, with their mode put back: making and removing a directory costs
// far more than emptying one on some file systems.
void EmptyDirectory(int fd, const std::string& at = "", const std::vector<std::string>* keep = nullptr) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = at.empty() ? std::string(e->d_name) : at + "/" + e->d_name;
    bool kept = keep != nullptr && std::find(keep->begin(), keep->end(), path) != keep->end();
    if (!kept && unlinkat(dirfd(dir), e->d_name, 0) == 0) continue;
    fchmodat(dirfd(dir), e->d_name, 0700, AT_SYMLINK_NOFOLLOW);
    int sub = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (sub >= 0) EmptyDirectory(sub, path, kept ? keep : nullptr);
    if (kept && sub >= 0) continue;
    if (unlinkat(dirfd(dir), e->d_name, AT_REMOVEDIR) != 0) unlinkat(dirfd(dir), e->d_name, 0);
  }
  closedir(dir);
}

std::string Under(const char* sub) { return std::string(H.scratch) + "/" + sub; }

// The folders behind the assigns and the environment.
const char* const ScratchFolders[] = {"tmp", "run", "data", "program", nullptr};

// Watches the scratch directory and the folders kept in it: any change there
// (an entry made, removed, renamed, written or given other attributes) is
// an event. Files and folders an input made are new entries of a watched
// folder, so that changes below them need no watch of their own.
void WatchScratch() {
  constexpr uint32_t changes = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                               IN_DELETE_SELF | IN_MOVE_SELF;
  if (H.watch < 0) H.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (H.watch < 0) return;
  inotify_add_watch(H.watch, H.scratch, changes);
  for (const std::string& k : H.kept) inotify_add_watch(H.watch, Under(k.c_str()).c_str(), changes);
}

// Whether anything changed in the scratch directory since the last look
// (true when that cannot be told); reads the waiting events.
bool ScratchTouched() {
  if (H.watch < 0) return true;
  bool touched = false;
  alignas(inotify_event) char events[4096];
  for (;;) {
    ssize_t n = read(H.watch, events, sizeof events);
    if (n > 0) touched = true;
    else if (n < 0 && errno == EAGAIN) return touched;
    else return true;
  }
}

// The scratch directory as every input starts: empty but for the folders
// behind the assigns and T: (kept, not made again), and current. It is only
// walked when something changed in it since the last input.
void ResetScratch() {
  if (chdir(H.scratch) != 0) std::abort();
  if (!ScratchTouched()) return;
  fchmodat(AT_FDCWD, H.scratch, 0700, 0);
  int fd = open(H.scratch, O_RDONLY | O_DIRECTORY);
  if (fd >= 0) EmptyDirectory(fd, "", &H.kept);
  for (const std::string& k : H.kept) mkdir(Under(k.c_str()).c_str(), 0700);
  // A kept folder removed and made again needs its watch again.
  WatchScratch();
  ScratchTouched();
}

void EndHarness() {
  SetMemoryAccount(nullptr, nullptr);
  if (H.L != nullptr) VmClose(H.L);
  H.L = nullptr;
  CloseSystem();
  if (chdir("/") == 0) {
    int fd = open(H.scratch, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) EmptyDirectory(fd);
    rmdir(H.scratch);
  }
}

void SetUp() {
  H.startDirectory = open(".", O_RDONLY | O_DIRECTORY);
  // In memory where the system offers that (/dev/shm): files come and go
  // with every input.
  struct stat shm;
  bool inMemory = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0;
  std::snprintf(H.scratch, sizeof H.scratch, "%s/zv-commands-fuzz-XXXXXX", inMemory ? "/dev/shm" : "/tmp");
  if (mkdtemp(H.scratch) == nullptr) std::abort();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("ZV_VIRTUAL_CLOCK", "1", 1);
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "ZV_ASSIGNS", "ZV_INPUT_SCRIPT", "ZV_REQUESTER_ANSWERS",
                        "ZV_AUDIO_CAPTURE", "ZV_DUMP_DISPLAY", "ZV_FRAME_LOG", "ZV_HOST_TRACE"})
    unsetenv(v);
  for (const char* const* sub = ScratchFolders; *sub != nullptr; sub++) mkdir(Under(*sub).c_str(), 0700);
  setenv("TMPDIR", Under("tmp").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Under("run").c_str(), 1);
  setenv("XDG_DATA_HOME", Under("data").c_str(), 1);
  setenv("HOME", H.scratch, 1);
  SetUserAssigns(nullptr);
  SetProgramDirectory(Under("program").c_str());
  // What scripts print (DebugPrint of 64 KB texts) would swamp the fuzzer's
  // log; its own output goes to standard error.
  if (std::getenv("ZV_FUZZ_TRACE") == nullptr) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    if (null > 1) close(null);
  }
  if (OpenSystem() != 0) std::abort();
  for (const char* const* sub = ScratchFolders; *sub != nullptr; sub++) H.kept.push_back(*sub);
  // T: (made by OpenSystem inside TMPDIR) stays too.
  if (const char* t = TemporaryDirectory()) {
    size_t n = std::strlen(H.scratch);
    if (std::strncmp(t, H.scratch, n) == 0 && t[n] == '/') H.kept.push_back(t + n + 1);
  }
  WatchScratch();
  // The requester task must end before the program's static records go.
  std::atexit(EndHarness);
  SetHostDeadline(HarnessDeadline);
  std::thread(WatchCalls).detach();
  H.callers = CompileCallers();
  // 64 KiB with format directives, in 16 words: wrapped, it makes 16 long
  // lines, of which only what shows is drawn (as many short lines all were,
  // a tall picture every time it was printed).
  H.bigText.assign(65536, 'x');
  for (size_t i = 0; i < H.bigText.size(); i += 61)
    if (i % 7 == 0) H.bigText[i] = '%';
  for (size_t i = 4095; i < H.bigText.size(); i += 4096) H.bigText[i] = ' ';
}

// The command names and constants, taken once from the libraries as opened.
void ReadTables(VmThread* L) {
  H.trace = std::getenv("ZV_FUZZ_TRACE") != nullptr;
  const char* skip = std::getenv("ZV_FUZZ_SKIP");
  std::string skipList = skip != nullptr ? "," + std::string(skip) + "," : "";
  std::transform(skipList.begin(), skipList.end(), skipList.begin(), [](char c) { return char(std::tolower(c)); });
  for (zvCommandLibrary* lib = CommandRegistryHead; lib != nullptr; lib = lib->next) {
    for (const zvCommandEntry* e = lib->entries; e->name != nullptr; e++) {
      std::string name = e->name;
      std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
      bool refused = skipList.find("," + name + ",") != std::string::npos;
      for (const char* r : RefusedCommands) refused = refused || name == r;
      if (!refused) H.commands.push_back({CommandHash(name), name});
    }
  }
  std::sort(H.commands.begin(), H.commands.end(),
            [](const Command& a, const Command& b) { return a.hash != b.hash ? a.hash < b.hash : a.name < b.name; });
  std::vector<std::pair<std::string, Constant>> named;
  if (AuxPushRegistryTable(L, "constants", false)) {
    VmPushNil(L);
    while (VmNext(L, -2)) {
      if (VmType(L, -2) == VM_TSTRING) {
        Constant c{VmType(L, -1) == VM_TSTRING, VmToNumber(L, -1), ""};
        if (c.isText) c.text.assign(VmToString(L, -1), VmStrLen(L, -1));
        named.emplace_back(std::string(VmToString(L, -2), VmStrLen(L, -2)), c);
      }
      VmPop(L, 1);
    }
    VmPop(L, 1);
  }
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& n : named) H.constants.push_back(n.second);
}

// ---- The machine kept between inputs ------------------------------------------------


// Every table reachable from the registry and the globals when the commands
// are registered, each with a copy of its entries, so that whatever an input
// changed in them (a global set, a reference taken, a count) goes back:
// registry[SnapshotKey] = {[table] = copy}.
char SnapshotKey;

// Adds the table at the top and every table it holds (keys and values) to
// the snapshot at index snapshot (an absolute index).
void SnapshotTable(VmThread* L, int snapshot) {
  int t = VmGetTop(L);
  VmCheckStack(L, 6);
  if (VmRawEqual(L, t, snapshot)) return;
  VmPushValue(L, t);
  VmRawGet(L, snapshot);
  bool seen = VmType(L, -1) != VM_TNIL;
  VmPop(L, 1);
  if (seen) return;
  VmNewTable(L);
  int copy = VmGetTop(L);
  VmPushValue(L, t);
  VmPushValue(L, copy);
  VmRawSet(L, snapshot);
  VmPushNil(L);
  while (VmNext(L, t)) {
    VmPushValue(L, -2);
    VmPushValue(L, -2);
    VmRawSet(L, copy);
    for (int at : {-2, -1}) {
      if (VmType(L, at) != VM_TTABLE) continue;
      VmPushValue(L, at);
      SnapshotTable(L, snapshot);
      VmPop(L, 1);
    }
    VmPop(L, 1);
  }
  VmSetTop(L, t);
}

void TakeSnapshot(VmThread* L) {
  VmPushLightUserdata(L, &SnapshotKey);
  VmNewTable(L);
  VmRawSet(L, VM_REGISTRYINDEX);
  VmPushLightUserdata(L, &SnapshotKey);
  VmRawGet(L, VM_REGISTRYINDEX);
  int snapshot = VmGetTop(L);
  VmPushValue(L, VM_REGISTRYINDEX);
  SnapshotTable(L, snapshot);
  VmPop(L, 1);
  VmPushValue(L, VM_GLOBALSINDEX);
  SnapshotTable(L, snapshot);
  // Each copy's size, in the order the snapshot is walked.
  VmPushNil(L);
  while (VmNext(L, snapshot)) {
    int n = 0;
    VmPushNil(L);
    while (VmNext(L, -2)) {
      n++;
      VmPop(L, 1);
    }
    H.snapshotCounts.push_back(n);
    H.images.emplace_back().Take(static_cast<const VmTable*>(VmToPointer(L, -2)));
    VmPop(L, 1);
  }
  VmSetTop(L, 0);
}

// Gives every table of the snapshot its entries back: keys it did not hold
// go, changed values take their old ones, and keys that went come back. A
// table whose memory is as it was is left alone (most of them); one walk of
// any other tells what changed; the entries of a table that lost some are
// all set again from its copy.
void RestoreSnapshot(VmThread* L) {
  VmCheckStack(L, 10);
  VmPushLightUserdata(L, &SnapshotKey);
  VmRawGet(L, VM_REGISTRYINDEX);
  int snapshot = VmGetTop(L);
  VmNewTable(L);
  int doomed = VmGetTop(L);
  size_t index = 0;
  VmPushNil(L);
  while (VmNext(L, snapshot)) {
    int t = VmGetTop(L) - 1, copy = VmGetTop(L);
    TableImage& image = H.images[index];
    if (image.Same()) {
      index++;
      VmPop(L, 1);
      continue;
    }
    int held = 0, count = 0;
    VmPushNil(L);
    while (VmNext(L, t)) {
      held++;
      VmPushValue(L, -2);
      VmRawGet(L, copy);
      if (VmType(L, -1) == VM_TNIL) {
        // Cleared once the walk is over: a walk must not meet a key it cleared.
        VmPushValue(L, -3);
        VmRawSetInt(L, doomed, ++count);
      } else if (!VmRawEqual(L, -1, -2)) {
        // A new value for a key the table holds changes no walk.
        VmPushValue(L, -3);
        VmInsert(L, -2);
        VmRawSet(L, t);
        VmPushNil(L);
      }
      VmPop(L, 2);
    }
    for (int i = 1; i <= count; i++) {
      VmRawGetInt(L, doomed, i);
      VmPushNil(L);
      VmRawSet(L, t);
    }
    if (held - count < H.snapshotCounts[index]) {
      VmPushNil(L);
      while (VmNext(L, copy)) {
        VmPushValue(L, -2);
        VmInsert(L, -2);
        VmRawSet(L, t);
      }
    }
    // The entries are those of the snapshot again, maybe elsewhere.
    image.Take(image.table);
    index++;
    VmPop(L, 1);
  }
  VmSetTop(L, 0);
}

struct Start {
  zvPlayerState* state;
  int32_t result;
};

// Registers every library's commands and constants once (each open also
// starts its library, which is cleaned up again at once) and defines the
// callers; the machine is kept from then on.
void RegisterLibraries(VmThread* L, void* data) {
  Start* s = static_cast<Start*>(data);
  VmPushString(L, "_g");
  VmPushValue(L, VM_GLOBALSINDEX);
  VmSetTable(L, VM_GLOBALSINDEX);
  for (int i = 0; i < PlayerLibraries.count && s->result == 0; i++) {
    VmPushValue(L, VM_GLOBALSINDEX);
    s->result = PlayerLibraries.libraries[i].open(L);
    VmSetTop(L, 0);
  }
}

// As the player starts, but for the registration: registry, libraries
// started, attribute settings, the pump as the line hook, the display.
void StartPlayer(VmThread* L, void* data) {
  Start* s = static_cast<Start*>(data);
  SetRegistryPointer(L, "clargs", s->state);
  for (int i = 0; i < PlayerLibraries.count && s->result == 0; i++) {
    if (PlayerLibraries.libraries[i].start == nullptr) continue;
    s->result = PlayerLibraries.libraries[i].start(L);
    VmSetTop(L, 0);
  }
  if (s->result != 0) return;
  SetAttribute(nullptr, ZVA_NOSOUND, uintptr_t(s->state->noSound));
  SetAttribute(nullptr, ZVA_MASTER_VOLUME, uintptr_t(s->state->masterVolume));
  VmSetHook(L, PumpEvents, VM_MASK_LINE | VM_MASK_ON_REQUEST, 0);
  s->result = PlayerLibraries.openDisplay(L, s->state);
}

// As the player ends, but for the machine and the platform side, which stay
// open, and the command registry, which stays with the machine.
void StopPlayer(VmThread* L, zvPlayerState* state) {
  vmEngine.QuitFlag = 0;
  SetAttribute(L, ZVA_PRELOADING, 0);
  PlayerLibraries.cleanup(L);
  VmSetHook(L, nullptr, 0, 0);
  if (state != nullptr) FreeCommandLineArgs(&state->commandLineArgs);
  FreeAttributeHandlers();
  FreeLineRangeList();
  FreeEventQueue();
  std::free(state);
  // What the system layer keeps for the program's whole run goes with the
  // input: the timer requests (the event library leaves them to the
  // system's end, so the list would grow with every input that set a timer,
  // and every wait walk it), the host's input state and the frame pacing.
  CloseTimerRequests();
  if (OpenTimerRequests() != 0) std::abort();
  ResetHostValues();
  ResetFramePacing();
  TakeSignals(~0u);
}

// The machine as every input finds it, made after each input: the
// engine's globals reset, the tables of the snapshot given back, and
// everything else the input made collected (a full collection, so that the
// collector's next round comes at the same point whichever inputs ran
// before, and so that an input frees what it allocated: libFuzzer takes
// more allocations than frees for a possible leak and runs the input again).
void ResetMachine(VmThread* L) {
  VmResetEngineGlobals();
  VmSetTop(L, 0);
  RestoreSnapshot(L);
  VmSetGCThreshold(L, 0);
  VmSetMemoryBudget(L, MEMORY_BUDGET);
}

// The machine every input runs in: opened, the commands registered, the
// callers defined, the tables read and the snapshot taken, on the first
// input.
void OpenMachine() {
  H.L = VmOpen();
  if (H.L == nullptr) std::abort();
  VmSetMemoryBudget(H.L, MEMORY_BUDGET);
  // Pictures are charged to the script's budget, as in the player.
  SetMemoryAccount(ChargeScriptMemory, H.L);
  ResetBroker();
  InstallRuntimeHooks();
  Start start{nullptr, 0};
  if (VmRunProtected(H.L, RegisterLibraries, &start) != 0 || start.result != 0 || !LoadCallers(H.L)) std::abort();
  StopPlayer(H.L, nullptr);
  ReadTables(H.L);
  VmSetTop(H.L, 0);
  TakeSnapshot(H.L);
  ResetMachine(H.L);
}


}  // namespace

// The sanitizer's quarantine keeps freed memory from reuse, so that a use
// after the free is caught. Every input starts afresh: a stale pointer is
// used within its input or the next, and a quarter of the default 256 MiB
// holds many inputs' frees. Memory then comes back while its pages are
// still mapped, not as new pages at every picture. ASAN_OPTIONS still rules.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!H.ready) {
    SetUp();
    OpenMachine();
    H.ready = true;
  }
  ResetScratch();
  VmThread* L = H.L;
  zvPlayerState* state = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
  if (state == nullptr) std::abort();
  SetPlayerDefaults(state);
  state->startDirFd = -1;
  state->quiet = 1;
  // A small display: its pictures are made again for every input, and every
  // call that draws draws on it. At 160 x 120 the pixels were a fifth of the
  // time; edges and clipping are reached all the same.
  state->displayWidth = ZV_DISPLAY_WIDTH;
  state->displayHeight = ZV_DISPLAY_HEIGHT;
  ResetBroker();
  InstallRuntimeHooks();
  SetAttribute(L, ZVA_QUIET, 1);
  Start start{state, 0};
  int started = CreateEventQueue() == 0 ? VmRunProtected(L, StartPlayer, &start) : -1;
  if (started == 0 && start.result == 0) {
    SetAttribute(L, ZVA_EXIT_ON_ERROR, 0);
    R = Run{data, size, 0, 0, 0, {}};
    auto inputEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZV_INPUT_REAL_MS);
    // Work that no break ends (pictures made, turned and written) could
    // take an input past the fuzzer's time limit: no call starts once the
    // input's real time is spent.
    do StartCallTime(inputEnd, false);
    while (RunNextCall(L) && std::chrono::steady_clock::now() < inputEnd);
    StartCallTime(inputEnd, true);
  }
  R = Run{};  // the numbers it remembered go with it
  StopPlayer(L, state);
  ResetMachine(L);
  if (H.startDirectory >= 0 && fchdir(H.startDirectory) != 0) std::abort();
  return 0;
}
