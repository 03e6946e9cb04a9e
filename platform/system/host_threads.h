// Host threads for the player's tasks. A task's thread does not end with
// its task: it waits for the next task the player starts, so that a library
// started again (as the command fuzzer starts them for every input) does not
// pay for a new thread each time. ClosePlatform ends and joins the waiting
// threads; none is owned by a static object, so an exit never waits on one.
#pragma once

struct zvHostThread;

// The name every host thread carries (at most 15 characters).
#define ZV_HOST_THREAD_NAME "zv host task"


// Runs main(data) on a waiting thread, or on a new one when none waits.
// 0, or -1 when no thread can be made.
int StartHostThread(zvHostThread** thread, void (*main)(void* data), void* data);
// Waits until the task's main has returned; its thread then waits for the
// next task. The handle is gone.
void JoinHostThread(zvHostThread* thread);
// Ends and joins every waiting thread (a task still running keeps its own).
void CloseHostThreads();
