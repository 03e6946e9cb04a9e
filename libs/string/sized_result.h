// String results whose length a command knows before it builds them: the
// length is checked against the largest string and the script's memory
// budget before anything is allocated, and the bytes are written in place
// into one block instead of being collected piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>

struct VmThread;

// The longest string the machine makes.
constexpr uint64_t ZV_MAX_STRING_LENGTH = 4294967293u;

// Room for a result of length bytes, held by a value pushed on the stack
// until EndSizedResult. Null, with *code 1066 (longer than a string may be)
// or 1000 (beyond the memory budget), and nothing pushed, when it is refused.
char* BeginSizedResult(VmThread* L, uint64_t length, int32_t* code);
// Replaces the value BeginSizedResult pushed with the string of its bytes.
void EndSizedResult(VmThread* L, const char* bytes, size_t length);
