// Host threads kept for the next task.
#include "platform/system/host_threads.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/system/signals.h"

struct zvHostThread {
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  void (*main)(void*) = nullptr;  // the task given, until it returns
  void* data = nullptr;
  bool done = false;  // the task has returned
  bool quit = false;  // no further task comes: the thread ends
  zvHostThread* next = nullptr;  // in the list of waiting threads
};

namespace {

std::mutex ListLock;
zvHostThread* Waiting = nullptr;

void ThreadMain(zvHostThread* t) {
  std::unique_lock<std::mutex> hold(t->lock);
  for (;;) {
    t->changed.wait(hold, [t] { return t->main != nullptr || t->quit; });
    if (t->main == nullptr) return;
    void (*main)(void*) = t->main;
    void* data = t->data;
    hold.unlock();
    main(data);
    hold.lock();
    t->main = nullptr;
    t->done = true;
    t->changed.notify_all();
  }
}

zvHostThread* TakeWaiting() {
  std::lock_guard<std::mutex> hold(ListLock);
  zvHostThread* t = Waiting;
  if (t != nullptr) {
    Waiting = t->next;
    t->next = nullptr;
  }
  return t;
}

}  // namespace

int StartHostThread(zvHostThread** thread, void (*main)(void*), void* data) {
  zvHostThread* t = TakeWaiting();
  if (t == nullptr) {
    t = new (std::nothrow) zvHostThread;
    if (t == nullptr) return -1;
    // The thread waits for its next task after the end has put the host
    // signals' handlers back: it never takes one of them.
    sigset_t mask;
    HoldHostSignals(&mask);
    try {
      t->thread = std::thread(ThreadMain, t);
      // Named before the task is given: it shows as the player's in a
      // process listing from its start.
      pthread_setname_np(t->thread.native_handle(), ZV_HOST_THREAD_NAME);
    } catch (const std::system_error&) {
      pthread_sigmask(SIG_SETMASK, &mask, nullptr);
      delete t;
      return -1;
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  }
  {
    std::lock_guard<std::mutex> hold(t->lock);
    t->main = main;
    t->data = data;
    t->done = false;
  }
  t->changed.notify_all();
  *thread = t;
  return 0;
}

void JoinHostThread(zvHostThread* t) {
  if (t == nullptr) return;
  {
    std::unique_lock<std::mutex> hold(t->lock);
    t->changed.wait(hold, [t] { return t->done; });
  }
  std::lock_guard<std::mutex> hold(ListLock);
  t->next = Waiting;
  Waiting = t;
}

void CloseHostThreads() {
  for (zvHostThread* t; (t = TakeWaiting()) != nullptr;) {
    {
      std::lock_guard<std::mutex> hold(t->lock);
      t->quit = true;
    }
    t->changed.notify_all();
    t->thread.join();
    delete t;
  }
}
