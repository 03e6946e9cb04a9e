// The argument of the error report: the file name or number the message
// of the failing command names. The platform's services set it where they
// fail (a file that cannot be opened, a picture that cannot be read); the
// report reads it from the engine.
#pragma once

#include <cstdint>

void SetErrorArgText(const char* text);
int32_t SetErrorArgNumber(int32_t n);
