// The requester task and the file and drawer requesters it runs.
#include "platform/requesters/requester_task.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "platform/files/path_text.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requester_text.h"
#include "platform/requesters/requesters.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"
#include "vm/state.h"

static const char RequesterTaskName[] = "Zorvane requester task";

static zvRequesterJob RequesterJob;
// Set by the main task when the run must end while a job is open: the task
// closes its requester, and the job ends as cancelled.
static std::atomic<int> CancelJob{0};
// Wakes the task from its wait for the requester when CancelJob is set (an
// eventfd; -1 when none could be made: the task then looks every
// ZV_TASK_POLL_MS).
static std::atomic<int> CancelWakeFd{-1};
static char LastDrawer[ZV_REMEMBERED_SIZE];
static char LastFile[ZV_REMEMBERED_SIZE];

// The task's signal is a flag under a lock with a condition to wait on; its
// done signal is one of the main task's signals. The record lives from the
// task's start to its stop and is no static object: an exit that bypasses
// the shutdown must find no thread's condition to destroy.
struct zvRequesterTask {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  bool jobSignal = false;
  std::atomic<bool> running{false};
  int doneSignal = -1;
};
static zvRequesterTask* Task = nullptr;

const char* RememberedDrawer() { return LastDrawer; }
const char* RememberedFile() { return LastFile; }

void ForgetRememberedPaths() {
  LastDrawer[0] = '\0';
  LastFile[0] = '\0';
}

// Remembers text when it fits, else forgets.
static void Remember(char* slot, const char* text, size_t length) {
  if (length >= ZV_REMEMBERED_SIZE) length = 0;
  std::memcpy(slot, text, length);
  slot[length] = '\0';
}

static char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void FreeFileSelection(zvFileSelection* selection) {
  std::free(selection->drawer);
  std::free(selection->names);
  *selection = zvFileSelection{nullptr, nullptr, 0, 0};
}

// How long the task waits for its requester before it looks for a cancel,
// where no cancel can wake it.
enum { ZV_TASK_POLL_MS = 10 };

// Sleeps until the requester's output (fd, when not negative) has something
// to read or a cancel comes; false at once when no cancel can wake it.
static bool AwaitOutputOrCancel(int fd) {
  int wake = CancelWakeFd.load();
  if (wake < 0) return false;
  pollfd p[2] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
  poll(p, fd >= 0 ? 2 : 1, -1);
  uint64_t count;
  ssize_t n = read(wake, &count, sizeof count);
  (void)n;  // nothing to read: the output woke it
  return true;
}

static void CloseCancelWake() {
  int wake = CancelWakeFd.exchange(-1);
  if (wake >= 0) close(wake);
}

static void CancelTaskJob() {
  int wake = CancelWakeFd.load();
  uint64_t one = 1;
  if (CancelJob.exchange(1) == 0 && wake >= 0) {
    ssize_t n = write(wake, &one, sizeof one);
    (void)n;  // a full counter already wakes the task
  }
}

// Shows the request on the task and waits for its answer.
static void AskOnTask(const zvRequest* request, zvRequestAnswer* answer) {
  const zvRequesterBackend* backend = ChooseRequesterBackend(request);
  zvPendingRequest pending{};
  if (!backend->start(request, &pending)) {
    *answer = zvRequestAnswer{-1, 0, {}, {}, -1};
    return;
  }
  int waitMs = 0;
  while (!backend->poll(&pending, waitMs)) {
    waitMs = 0;
    if (pending.staysOpen || CancelJob.load() != 0) backend->close(&pending);
    else if (!AwaitOutputOrCancel(pending.fd)) waitMs = ZV_TASK_POLL_MS;
  }
  *answer = pending.answer;
}

static int32_t RunFileRequester(zvRequesterJob* job) {
  zvFileSelection* selection = job->selection;
  char pattern[ZV_PATH_BUFFER_SIZE];
  BuildFilePattern(job->extensions, pattern, sizeof pattern);
  zvRequest request{};
  request.kind = ZV_REQUEST_FILE;
  request.title = job->title;
  request.mode = job->mode == 1 || job->mode == 2 ? job->mode : 0;
  request.drawer = job->drawer != nullptr ? job->drawer : LastDrawer;
  request.file = job->file != nullptr ? job->file : LastFile;
  request.pattern = pattern;
  zvRequestAnswer answer;
  AskOnTask(&request, &answer);
  if (answer.status <= 0) return answer.status;
  // A choice counts only with at least one file name.
  bool multi = request.mode == ZV_REQUEST_MULTISELECT;
  if (answer.paths.empty()) return 0;
  if (!multi) answer.paths.resize(1);
  const std::string& first = answer.paths[0];
  size_t drawerLength = GetPathPart(first.c_str());
  size_t namesLength = 0;
  for (const std::string& path : answer.paths) {
    size_t name = GetFilePart(path.c_str());
    if (!multi && path[name] == '\0') return 0;
    namesLength += path.size() - name + 1;
  }
  zvOwnedMemory<char> drawer(CopyText(first.data(), drawerLength));
  zvOwnedMemory<char> names = AllocOwned<char>(namesLength);
  if (drawer == nullptr || names == nullptr) return -1;
  selection->drawer = drawer.release();
  selection->names = names.release();
  char* out = selection->names;
  for (const std::string& path : answer.paths) {
    const char* name = path.c_str() + GetFilePart(path.c_str());
    size_t length = std::strlen(name);
    std::memcpy(out, name, length + 1);
    out += length + 1;
  }
  selection->count = int32_t(answer.paths.size());
  Remember(LastDrawer, first.data(), drawerLength);
  if (multi) {
    LastFile[0] = '\0';
  } else {
    Remember(LastFile, selection->names, std::strlen(selection->names));
  }
  return 1;
}

static int32_t RunPathRequester(zvRequesterJob* job) {
  zvRequest request{};
  request.kind = ZV_REQUEST_DRAWER;
  request.title = job->title;
  request.mode = job->mode == 2 ? 2 : 0;
  request.drawer = job->drawer != nullptr ? job->drawer : LastDrawer;
  zvRequestAnswer answer;
  AskOnTask(&request, &answer);
  if (answer.status <= 0) return answer.status;
  if (answer.paths.empty()) return 0;
  const std::string& drawer = answer.paths[0];
  job->outPath = CopyText(drawer.data(), drawer.size());
  if (job->outPath == nullptr) return -1;
  Remember(LastDrawer, drawer.data(), drawer.size());
  LastFile[0] = '\0';
  return 1;
}

static void RequesterTaskMain(zvRequesterTask* task) {
  // The host keeps 15 characters of a thread's name.
  char shortName[16] = {};
  std::memcpy(shortName, RequesterTaskName, sizeof shortName - 1);
  pthread_setname_np(pthread_self(), shortName);
  {
    std::lock_guard<std::mutex> hold(task->lock);
    task->running = true;
  }
  task->wake.notify_all();
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(task->lock);
      task->wake.wait(hold, [task] { return task->jobSignal; });
      task->jobSignal = false;
    }
    zvRequesterJob* job = &RequesterJob;
    if (job->kind == ZV_JOB_QUIT) break;
    if (job->kind == ZV_JOB_FILE) job->result = RunFileRequester(job);
    if (job->kind == ZV_JOB_DRAWER) job->result = RunPathRequester(job);
    if (job->selection != nullptr) job->selection->ok = job->result == 1 ? 1 : 0;
    SignalMainTask(1u << task->doneSignal);
  }
  task->running = false;
}

int StartRequesterTask() {
  StopRequesterTask();
  std::unique_ptr<zvRequesterTask> task(new (std::nothrow) zvRequesterTask);
  if (task == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  task->doneSignal = AllocSignal(-1);
  if (task->doneSignal < 0) return ZV_ERR_OUT_OF_MEMORY;
  CancelWakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  try {
    task->thread = std::thread(RequesterTaskMain, task.get());
  } catch (...) {
    FreeSignal(task->doneSignal);
    CloseCancelWake();
    return ZV_ERR_ADD_TASK;
  }
  {
    std::unique_lock<std::mutex> hold(task->lock);
    task->wake.wait(hold, [&task] { return task->running.load(); });
  }
  Task = task.release();
  return 0;
}

static void SignalTask() {
  {
    std::lock_guard<std::mutex> hold(Task->lock);
    Task->jobSignal = true;
  }
  Task->wake.notify_all();
}

void StopRequesterTask() {
  if (Task == nullptr) return;
  RequesterJob = zvRequesterJob{};
  RequesterJob.kind = ZV_JOB_QUIT;
  SignalTask();
  Task->thread.join();
  CloseCancelWake();
  TakeSignals(1u << Task->doneSignal);
  FreeSignal(Task->doneSignal);
  delete Task;
  Task = nullptr;
}

bool RequesterTaskRunning() { return Task != nullptr && Task->running.load(); }

void SubmitRequesterJob(VmThread* L) {
  if (!RequesterTaskRunning()) return;
  if (LastDrawer[0] == '\0' && getcwd(LastDrawer, sizeof LastDrawer) == nullptr) LastDrawer[0] = '\0';
  uint32_t done = 1u << Task->doneSignal;
  TakeSignals(done);
  CancelJob.store(0);
  SignalTask();
  // The job always runs to its end; when the pump asks the program to quit
  // meanwhile, that end comes at once: the requester is closed as
  // cancelled, and the caller sees the quit afterwards.
  for (;;) {
    RequesterPump(L);
    if (vmEngine.QuitFlag != 0) CancelTaskJob();
    uint32_t got = WaitForSignals(L, done);
    if (got & done) break;
    if (got == 0) {
      SleepForSignals(done, ZV_NO_DEADLINE, 10);
      if (TakeSignals(done) != 0) break;
    }
  }
}

// Runs the job through the task; the finished job is copied back.
static void RunJob(VmThread* L, zvRequesterJob* job) {
  if (!BeginRequester()) {
    job->result = -1;
    return;
  }
  RequesterJob = *job;
  SubmitRequesterJob(L);
  *job = RequesterJob;
  RequesterJob = zvRequesterJob{};
  EndRequester();
}

int RequestFile(VmThread* L, const char* title, const char* extensions, int32_t mode, const char* drawer,
                const char* file, zvFileSelection* selection) {
  *selection = zvFileSelection{nullptr, nullptr, 0, 0};
  zvRequesterJob job{ZV_JOB_FILE, mode, 0, title, extensions, nullptr, drawer, file, selection};
  RunJob(L, &job);
  return job.result < 0 ? ZV_ERR_OUT_OF_MEMORY : 0;
}

int RequestPath(VmThread* L, const char* title, int32_t mode, const char* drawer, char** outPath) {
  zvRequesterJob job{ZV_JOB_DRAWER, mode, 0, title, nullptr, nullptr, drawer, nullptr, nullptr};
  RunJob(L, &job);
  *outPath = job.result == 1 ? job.outPath : nullptr;
  if (job.result != 1) std::free(job.outPath);
  return job.result < 0 ? ZV_ERR_OUT_OF_MEMORY : 0;
}
