// The program's entry point.
#include <csignal>

#include "app/library_table.h"
#include "player/main_driver.h"
#include "platform/requesters/message_box_program.h"
#include "platform/system/signals.h"
#include "platform/system/start_paths.h"

int main(int argc, char** argv) {
  // Break requests are handled by the event wait, not by the runtime. Until
  // their handlers are in, the host's signals are held, so that one that
  // comes meanwhile is taken then instead of being lost.
  sigset_t previous;
  HoldHostSignals(&previous);
  // Started again by itself to show a message box (message_box_program.h):
  // that program keeps the handling it was started with.
  if (IsMessageBoxStart(argc, argv)) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    RunMessageBoxProgram(argc, argv);
  }
  SetMessageBoxProgram("/proc/self/exe");
  AnchorStartPaths();
  return RunPlayer(argc, argv, &PlayerLibraries);
}
