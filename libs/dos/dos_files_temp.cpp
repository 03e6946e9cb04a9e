// GetTempFileName (): names of new files inside the private temporary
// directory (T:), remembered so that the library deletes them at the end.
// Each name is made as an empty file, so no two names are ever the same and
// nothing outside T: can take a name's place; only files inside T: are ever
// deleted.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_files.h"
#include "platform/files/assigns.h"
#include "platform/files/temporary_files.h"
#include "player/runtime.h"

struct zvTempFileName {
  zvTempFileName* next;
  char* name;  // owned
};

// The names handed out, in order.
static zvTempFileName* TempFileList = nullptr;

VmCommandResult DosGetTempFileName(VmThread* L) {
  CheckArgCount(L, 0, 0);
  char name[ZV_HOST_PATH_SIZE];
  if (!MakeTemporaryFile(name, sizeof name)) {
    SetErrorArgText("T:");
    return ZV_ERR_CANNOT_WRITE_FILE;
  }
  zvOwnedMemory<zvTempFileName> node(static_cast<zvTempFileName*>(std::calloc(1, sizeof(zvTempFileName))));
  zvOwnedMemory<char> copy = AllocOwned<char>(std::strlen(name) + 1);
  if (node == nullptr || copy == nullptr) {
    DeleteTemporaryFile(name);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  std::memcpy(copy.get(), name, std::strlen(name) + 1);
  node->name = copy.release();
  zvTempFileName** link = &TempFileList;
  while (*link != nullptr) link = &(*link)->next;
  *link = node.release();
  VmPushString(L, (*link)->name);
  return 1;
}

void DeleteTempFiles() {
  while (TempFileList != nullptr) {
    zvTempFileName* node = TempFileList;
    TempFileList = node->next;
    DeleteTemporaryFile(node->name);
    std::free(node->name);
    std::free(node);
  }
}
