// The colour names of the X Window System, as XPM pictures name colours.
#pragma once

#include <cstddef>
#include <cstdint>

// The 0xRRGGBB of a name, compared without case and spaces ("Light Grey",
// "lightgrey" and "LightGray" are one colour); false for an unknown name.
bool LookupX11Colour(const char* name, size_t length, uint32_t* rgb);
