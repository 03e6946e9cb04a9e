// The error-location rule: which source file and line a failing statement of
// the compiled script came from.
#include <climits>
#include <cstring>

#include "player/broker.h"
#include "player/line_range.h"
#include "player/runtime.h"
#include "vm/aux.h"

// What the rule reads from the registry.
struct zvLocationKeys {
  // Filled through CopyCut, so a longer registry string is cut to 1023 bytes plus the terminator.
  char script[ZV_LINE_RANGE_NAME_SIZE];
  int32_t beginLine;
};

// Copies at most size - 1 bytes and always terminates; every caller passes an array's sizeof, so
// size is never 0.
static void CopyCut(char* out, size_t size, const char* text, size_t length) {
  if (length > size - 1) length = size - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

static VmCommandResult ReadLocationKeys(VmThread* L) {
  // The keys arrive as the protected call's userdata, at stack index 1.
  zvLocationKeys* keys = static_cast<zvLocationKeys*>(VmToUserdata(L, 1));
  const char* script = GetRegistryString(L, "script");
  CopyCut(keys->script, sizeof keys->script, script, std::strlen(script));
  keys->beginLine = VmToInt32(GetRegistryNumber(L, "beginline"));
  return 0;
}

// Reads the keys inside a protected run, so that a failing allocation only
// leaves them empty; the error being reported stays as it was.
static void GetLocationKeys(VmThread* L, zvLocationKeys* keys) {
  keys->script[0] = '\0';
  keys->beginLine = 0;
  if (L == nullptr) return;
  // The protected call may move CurrentLine and CurrentCommandName, and both are read afterwards
  // for the report, so they are put back whether or not the call fails.
  int32_t savedLine = vmEngine.CurrentLine;
  char savedName[sizeof vmEngine.CurrentCommandName];
  std::memcpy(savedName, vmEngine.CurrentCommandName, sizeof savedName);
  if (VmCPCall(L, ReadLocationKeys, keys) != 0) {
    // A failure part-way may leave a half-copied name, so both keys are reset to empty.
    keys->script[0] = '\0';
    keys->beginLine = 0;
  }
  vmEngine.CurrentLine = savedLine;
  std::memcpy(vmEngine.CurrentCommandName, savedName, sizeof savedName);
}

static int32_t Saturate(int64_t n) {
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return int32_t(n);
}

static size_t NameLength(const zvLineRange* r) { return strnlen(r->name, sizeof r->name); }

static int SameNameIgnoringCase(const zvLineRange* r, const char* name) {
  char a[ZV_LINE_RANGE_NAME_SIZE], b[ZV_LINE_RANGE_NAME_SIZE];
  CopyCut(a, sizeof a, r->name, NameLength(r));
  CopyCut(b, sizeof b, name, std::strlen(name));
  return std::strcmp(LowerCaseInPlace(a), LowerCaseInPlace(b)) == 0;
}

void FindErrorLocation(VmThread* L, zvErrorLocation* out) {
  // Widened to 64 bits so that line - first + base + 1 cannot overflow before Saturate clamps it.
  int64_t line = vmEngine.CurrentLine;
  zvLocationKeys keys;
  GetLocationKeys(L, &keys);
  if (std::strcmp(keys.script, ":none:") == 0) {
    // The list is walked in order and the first range that holds the line wins.
    for (const zvLineRange* r = LineRangeListHead(); r != nullptr; r = r->next) {
      if (r->first <= line && line <= r->last) {
        CopyCut(out->file, sizeof out->file, r->name, NameLength(r));
        // For example, a range with first 100 and base 0 and CurrentLine 120 gives 120 - 100 + 0 +
        // 1 = 21.
        out->line = Saturate(line - r->first + r->base + 1);
        return;
      }
    }
    CopyCut(out->file, sizeof out->file, "---", 3);
    out->line = -1;
    return;
  }
  int64_t before = 0;
  for (const zvLineRange* r = LineRangeListHead(); r != nullptr; r = r->next)
    if (SameNameIgnoringCase(r, keys.script)) before += int64_t(r->last) - r->first;
  CopyCut(out->file, sizeof out->file, keys.script, std::strlen(keys.script));
  out->line = Saturate(line - keys.beginLine + before + 1);
}
