// The main driver.
#include "player/main_driver.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/memory_charge.h"
#include "platform/display/display_host.h"
#include "platform/display/display_lost.h"
#include "platform/files/chunk_file.h"
#include "platform/locale/messages.h"
#include "platform/system/break_grace.h"
#include "platform/system/exit_status.h"
#include "platform/system/memory_info.h"
#include "platform/system/signals.h"
#include "player/applet_reader.h"
#include "player/broker.h"
#include "player/end_failures.h"
#include "player/error_report.h"
#include "player/event_pump.h"
#include "player/event_queue.h"
#include "player/library_set.h"
#include "player/line_range.h"
#include "player/link_record.h"
#include "player/memory_budget.h"
#include "player/options.h"
#include "player/preload.h"
#include "player/preload_runner.h"
#include "player/runtime.h"
#include "player/system_open.h"
#include "player/tool_type_options.h"
#include "vm/api.h"
#include "vm/aux_names.h"
#include "vm/call.h"
#include "vm/chunk_loader.h"
#include "vm/debug.h"
#include "vm/error.h"
#include "vm/state.h"

void GetProgramPath(char* buffer, size_t size) {
  ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
  buffer[n > 0 ? n : 0] = '\0';
}

const char* ReadScriptChunk(VmThread* L, void* data, size_t* size) {
  int* flag = static_cast<int*>(data);
  zvPlayerState* state = GetPlayerState(L);
  if (*flag != 0 || state == nullptr || state->scriptBuffer == nullptr) {
    *size = 0;
    return nullptr;
  }
  *flag = 1;
  *size = state->scriptSize;
  return reinterpret_cast<const char*>(state->scriptBuffer);
}

int RunScript(VmThread* L) {
  // The loaded main chunk is the only value on the stack.
  return VmProtectedCall(L, 0, 0, 0);
}

// Start-up steps that touch the engine run protected, so that an error
// raised inside them is reported like any other.
struct StartStep {
  zvPlayerState* state;
  int result;
};

// The command libraries of this run, given by the program.
static const zvLibrarySet* Libraries = nullptr;

static void PrepareRegistry(VmThread* L, void* data) {
  StartStep* step = static_cast<StartStep*>(data);
  SetRegistryPointer(L, "clargs", step->state);
  // The include levels, none at the start.
  VmPushString(L, "inclevels");
  VmNewTable(L);
  VmPushString(L, "count");
  VmPushNumber(L, 0);
  VmSetTable(L, -3);
  VmSetTable(L, VM_REGISTRYINDEX);
  VmPushString(L, "_g");
  VmPushValue(L, VM_GLOBALSINDEX);
  VmSetTable(L, VM_GLOBALSINDEX);
}

static void OpenLibraries(VmThread* L, void* data) {
  StartStep* step = static_cast<StartStep*>(data);
  for (int i = 0; Libraries != nullptr && i < Libraries->count && step->result == 0; i++) {
    VmPushValue(L, VM_GLOBALSINDEX);
    step->result = Libraries->libraries[i].open(L);
    VmSetTop(L, 0);
  }
}

static void ReadAppletStep(VmThread* L, void* data) {
  StartStep* step = static_cast<StartStep*>(data);
  step->result = ReadApplet(L, step->state);
}

static int Protected(VmThread* L, VmProtectedBody body, StartStep* step) {
  step->result = 0;
  int32_t status = VmRunProtected(L, body, step);
  return status != 0 ? status : step->result;
}

// What the report adds to two messages whose fixed text would mislead:
// memory the budget refused is no shortage of the machine's, and a file
// size limit is no full disk.
static void ExplainError(VmThread* L, int code, zvPlayerState* state) {
  if (state->errorSubject[0] != '\0') return;
  uint64_t budget = code == ZV_ERR_OUT_OF_MEMORY ? VmRefusingBudget(L) : 0;
  if (budget != 0)
    std::snprintf(state->errorSubject, sizeof state->errorSubject,
                  "the script's memory budget of %llu MiB was reached; ZV_MEMORY_BUDGET sets it",
                  (unsigned long long)(budget >> 20));
  else if (code == ZV_ERR_SHORT_WRITE && ChunkFileWriteError() == EFBIG)
    std::snprintf(state->errorSubject, sizeof state->errorSubject,
                  "the file size limit was reached, not the disk's free space: see ulimit -f");
}

static void ReportError(VmThread* L, int code, zvPlayerState* state) {
  const char* file = "";
  int line = 0;
  NoteErrorReport();
  FormatErrorMessage(L, code, state->message, &file, &line);
  ExplainError(L, code, state);
  if (state->errorSubject[0] != '\0') {
    size_t used = std::strlen(state->message);
    std::snprintf(state->message + used, sizeof state->message - used, " (%s)", state->errorSubject);
  }
  if (DebugDeviceFlag) {
    std::printf("@_zverror%d:%s*%s\n", line, file, state->message);
    std::fflush(stdout);
    return;
  }
  ShowErrorRequester(L, state->message, file, line);
}

// A failure of the end itself (a file the script left open that could not
// be written out) is the run's error when the run has none of its own (a
// clean end, or a quiet stop: the data is lost all the same). It belongs
// to no line of the script. Otherwise it gets a line of its own.
static void TakeOverEndFailure(int* code, zvPlayerState* state) {
  char subject[sizeof state->errorSubject];
  int32_t failure = TakeEndFailure(subject, sizeof subject);
  if (failure == 0) return;
  if (*code > 0 && *code != ZV_ERR_USER_ABORT) {
    SayEndFailure(failure, subject);
    return;
  }
  *code = failure;
  std::memcpy(state->errorSubject, subject, sizeof subject);
  vmEngine.CurrentLine = -1;
  std::snprintf(vmEngine.CurrentCommandName, sizeof vmEngine.CurrentCommandName, "----");
}

int ShutdownPlayer(int code, VmThread* L, zvPlayerState* state) {
  SetAttribute(L, ZVA_PRELOADING, 0);
  SetAttribute(L, ZVA_QUIET, state->quiet);
  if (Libraries != nullptr) Libraries->cleanup(L);
  FreeCommandLineArgs(&state->commandLineArgs);
  FreePreloadList();
  std::free(state->scriptBuffer);
  state->scriptBuffer = nullptr;
  std::free(state->linkedFiles);
  state->linkedFiles = nullptr;
  std::free(state->linkedFileNames);
  state->linkedFileNames = nullptr;
  std::free(DumpFileName);
  DumpFileName = nullptr;
  if (state->startDirFd >= 0) {
    if (fchdir(state->startDirFd) != 0) std::perror("ZorvanePlayer");
    close(state->startDirFd);
    state->startDirFd = -1;
  }
  std::free(state->backfillBrushFile);
  state->backfillBrushFile = nullptr;
  TakeOverEndFailure(&code, state);
  if (code > 0 && code != ZV_ERR_USER_ABORT) ReportError(L, code, state);
  FreeRuntimeLists();
  SetMemoryAccount(nullptr, nullptr);
  VmClose(L);
  std::free(state);
  CloseSystem();
  DebugDeviceFlag = 0;
  return RunExitStatus();
}

// Hands every label name of the applet to the event library, which waits
// for the window labels among them.
static int32_t RegisterLabels(VmThread* L) {
  if (Libraries == nullptr || Libraries->registerLabel == nullptr) return 0;
  if (!AuxPushRegistryTable(L, "labels", false)) return 0;
  int32_t code = 0;
  VmPushNil(L);
  while (VmNext(L, -2)) {
    if (code == 0 && VmType(L, -2) == VM_TSTRING) code = Libraries->registerLabel(L, VmToString(L, -2));
    VmPop(L, 1);
  }
  VmPop(L, 1);
  return code;
}

// Everything before the script runs; *ready: the script is to run.
static int PrepareRun(int argc, char** argv, VmThread* L, zvPlayerState* state, int* ready) {
  uint32_t appended = ReadLinkRecordOffset();
  int code = OpenSystem();
  if (code != 0) return code;
  VmSetMemoryBudget(L, ChooseMemoryBudget(std::getenv("ZV_MEMORY_BUDGET"), GetAvailableMemory(ZV_FAST_MEMORY)));
  SetMemoryAccount(ChargeScriptMemory, L);
  SetPlayerDefaults(state);
  if (appended != ZV_LINK_NOTHING_APPENDED) state->linkedImageBase = appended;
  GetProgramPath(state->programPath, sizeof state->programPath);
  // The player's own usage; a stand-alone program leaves the word to its script.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0 && state->linkedImageBase == 0) {
    PrintPlayerHelp(stdout);
    return 0;
  }

  char* options = static_cast<char*>(std::calloc(ZV_OPTION_STRING_SIZE, 1));
  if (options == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  zvOptionValues values{};
  // Files the command line names are taken from the folder the player was
  // started in, those of an icon's tool types from the icon's folder.
  char startFolder[PATH_MAX];
  if (getcwd(startFolder, sizeof startFolder) == nullptr) startFolder[0] = '\0';
  size_t commandLineFrom = 0;
  // A start from the desktop takes its options from the file's icon.
  zvStartupArg startupArgs[2];
  zvStartupMessage startup{};
  static char startupDir[ZV_DESKTOP_DIR_SIZE];
  if (ReadDesktopStart(argc, argv, state->programPath, startupArgs, startupDir, &startup)) {
    // The desktop names the file to run; without one only an applet
    // appended to the program can run.
    code = startup.numArgs < 2 && state->linkedImageBase == 0
               ? ZV_ERR_NO_SCRIPT_NAME
               : BuildToolTypeOptions(&startup, options, ZV_OPTION_STRING_SIZE);
    // Words the user gave after the file follow the icon's, as on a command line.
    commandLineFrom = std::strlen(options);
    if (code == 0 && argc > 3) code = AppendCommandLineWords(argc - 3, argv + 3, options, ZV_OPTION_STRING_SIZE);
  } else {
    code = BuildCommandLineOptions(argc, argv, options, ZV_OPTION_STRING_SIZE);
    if (code != 0)
      std::snprintf(state->errorSubject, sizeof state->errorSubject, "the words are longer than %d characters",
                    ZV_OPTION_STRING_SIZE - 1);
  }
  if (code == 0 && (code = ParseOptionString(options, &values, &state->commandLineArgs)) != 0)
    std::memcpy(state->errorSubject, values.subject, sizeof state->errorSubject);
  if (code == 0) code = AnchorFileOptions(&values, commandLineFrom, startFolder);
  std::free(options);
  if (code == 0) {
    if (values.given[OPT_PATH]) {
      std::snprintf(state->scriptFile, sizeof state->scriptFile, "%s", values.value[OPT_PATH]);
      if (values.given[OPT_COMPILE])
        std::snprintf(state->compileTarget, sizeof state->compileTarget, "%s", values.value[OPT_COMPILE]);
      if (state->linkedImageBase != 0) std::memcpy(state->scriptFile, state->programPath, sizeof state->scriptFile);
    } else if (state->linkedImageBase != 0) {
      std::memcpy(state->scriptFile, state->programPath, sizeof state->scriptFile);
    } else {
      // Nothing to run: say how to start the player, and end as a failure.
      std::fputs(PlayerUsageLine, stderr);
      NoteErrorReport();
      code = ZV_ERR_USER_ABORT;
    }
  }
  if (code == 0 && values.given[OPT_COMPILE]) state->compileOnly = 1;
  if (code == 0) code = ApplyOptions(&values, state);
  FreeOptionValues(&values);
  if (code != 0) return code;

  if (state->linkedImageBase != 0) state->quiet = 1;
  SetAttribute(L, ZVA_QUIET, state->quiet);
  if ((code = CreateEventQueue()) != 0) return code;

  StartStep step{state, 0};
  if ((code = Protected(L, PrepareRegistry, &step)) != 0) return code;
  if ((code = Protected(L, OpenLibraries, &step)) != 0) return code;
  // The graphics, text and sound libraries' attribute handlers join the
  // chains here once those libraries exist.
  SetAttribute(nullptr, ZVA_NOSOUND, state->noSound);
  SetAttribute(nullptr, ZVA_MASTER_VOLUME, state->masterVolume);
  if (DumpFileName != nullptr) return DumpCommandTables(DumpFileName);
  if ((code = Protected(L, ReadAppletStep, &step)) != 0) return code;

  int chunkFlag = 0;
  int loaded = VmLoadChunk(L, ReadScriptChunk, &chunkFlag, nullptr);
  VmSetHook(L, PumpEvents, VM_MASK_LINE | VM_MASK_ON_REQUEST, 0);
  if (loaded != 0) return loaded;
  if ((code = CheckLabelPositions(L)) != 0) return code;
  if (state->compileOnly) return ZV_ERR_CANNOT_COMPILE;
  if ((code = RegisterLabels(L)) != 0) return code;
  if ((code = RunPreloads(L, state)) != 0) return code;
  // A break that came meanwhile ends the run before a window opens.
  if (BreakPending()) return 0;
  if (Libraries != nullptr && Libraries->openDisplay != nullptr && (code = Libraries->openDisplay(L, state)) != 0)
    return code;
  *ready = 1;
  return 0;
}

// Nothing looks at the break before the script runs: a start held up by
// code of others ends by the break's grace (break_grace.h).
static int StartPlayer(int argc, char** argv, VmThread* L, zvPlayerState* state) {
  int ready = 0;
  int code = PrepareRun(argc, argv, L, state, &ready);
  if (code != 0 || !ready) return code;
  code = RunScript(L);
  // A display that could not be shown again ended the script from the pump.
  if (code == 0 && HostFatalError != 0) code = HostFatalError;
  return code;
}

// The run, for an end that cannot return to the script (display_lost.h).
static VmThread* RunningThread = nullptr;
static zvPlayerState* RunningState = nullptr;

static void EndAfterLostDisplay() {
  SetDisplayLostEnd(nullptr);
  ShutdownPlayer(LostDisplayError(), RunningThread, RunningState);
  CloseBreakGrace();
  std::exit(RunExitStatus());
}

int RunPlayer(int argc, char** argv, const zvLibrarySet* libraries) {
  Libraries = libraries;
  zvPlayerState* state = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
  if (state == nullptr) {
    std::puts("Not enough memory.");
    return ZV_EXIT_FAILED;
  }
  VmThread* L = VmOpen();
  if (L == nullptr) {
    std::puts("Not enough memory.");
    std::free(state);
    return ZV_EXIT_FAILED;
  }
  state->startDirFd = -1;
  ResetBroker();
  InstallRuntimeHooks();
  ResetExitStatus();
  RunningThread = L;
  RunningState = state;
  SetDisplayLostEnd(EndAfterLostDisplay);
  // A break, hang-up or quit ends the run within its grace, start and
  // shutdown included.
  OpenBreakGrace();
  int code = StartPlayer(argc, argv, L, state);
  // A display server that went away ends the run, whatever the script met
  // after that.
  if (int32_t lost = LostDisplayError()) code = lost;
  int status = ShutdownPlayer(code, L, state);
  CloseBreakGrace();
  SetDisplayLostEnd(nullptr);
  return status;
}
