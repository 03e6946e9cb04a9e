// Sized string results: the room is a userdata of the collector, so that an
// error raised while the string is made frees it like any other value.
#include "libs/string/sized_result.h"

#include "vm/api.h"
#include "vm/state.h"

enum { ZV_RESULT_TOO_LONG = 1066, ZV_RESULT_NO_MEMORY = 1000 };

char* BeginSizedResult(VmThread* L, uint64_t length, int32_t* code) {
  if (length > ZV_MAX_STRING_LENGTH) {
    *code = ZV_RESULT_TOO_LONG;
    return nullptr;
  }
  // The room and the string made from it are held at the same time.
  if (!VmMemoryFits(L, 2 * length + 1)) {
    *code = ZV_RESULT_NO_MEMORY;
    return nullptr;
  }
  *code = 0;
  return static_cast<char*>(VmNewUserdata(L, length > 0 ? size_t(length) : 1));
}

void EndSizedResult(VmThread* L, const char* bytes, size_t length) {
  VmPushStringLen(L, bytes, length);
  VmRemove(L, -2);
}
