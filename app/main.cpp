// The program's entry point.
#include <csignal>

#include "app/library_table.h"
#include "player/main_driver.h"
#include "player/platform/requesters/message_box_program.h"
#include "player/platform/system/start_paths.h"

int main(int argc, char** argv) {
  // Started again by itself to show a message box (message_box_program.h).
  if (IsMessageBoxStart(argc, argv)) RunMessageBoxProgram(argc, argv);
  SetMessageBoxProgram("/proc/self/exe");
  AnchorStartPaths();
  // Break requests are handled by the event wait, not by the runtime.
  std::signal(SIGINT, SIG_IGN);
  return RunPlayer(argc, argv, &PlayerLibraries);
}
