// Sized string results: the room is a userdata of the collector, so that an
// error raised while the string is made frees it like any other value.
#include "libs/string/sized_result.h"

#include "base/error_codes.h"
#include "vm/api.h"
#include "vm/state.h"

char* BeginSizedResult(VmThread* L, uint64_t length, int32_t* code) {
  if (length > ZV_MAX_STRING_LENGTH) {
    *code = ZV_ERR_INTERNAL_LIMIT;
    return nullptr;
  }
  // The room and the string made from it are held at the same time.
  if (!VmMemoryFits(L, 2 * length + 1)) {
    *code = ZV_ERR_OUT_OF_MEMORY;
    return nullptr;
  }
  *code = 0;
  return static_cast<char*>(VmNewUserdata(L, length > 0 ? size_t(length) : 1));
}

void EndSizedResult(VmThread* L, const char* bytes, size_t length) {
  VmPushStringLen(L, bytes, length);
  VmRemove(L, -2);
}
