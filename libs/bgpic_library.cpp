// The background-picture library's drawing-target commands: SelectBGPic and
// EndSelect. The picture commands proper join this table as they are built.
#include "libs/libraries.h"
#include "objects/draw_target.h"
#include "player/runtime.h"

static VmCommandResult SelectBGPic(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return SelectBGPicTarget(CheckIntArg(L, 1));
}

static VmCommandResult EndSelectCommand(VmThread* L) {
  CheckArgCount(L, 0, 0);
  return EndSelect();
}

static const zvCommandEntry BGPicCommands[] = {
    {"SelectBGPic", SelectBGPic},
    {"EndSelect", EndSelectCommand},
    {nullptr, nullptr},
};

int OpenBGPicLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, BGPicCommands, 0);
  RegisterCommandTable(BGPicCommands, "bgpic");
  return 0;
}
