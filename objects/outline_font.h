// Outline fonts: the .otag tag file beside the .font file names the engine
// and describes the font; the outline file is found through the tag file's
// font-file tag, beside the tag file, or by family through fontconfig.
#pragma once

#include <cstdint>

struct zvFont;
struct zvOutlineFont;

// Opens the outline font whose contents file is fontPath at size and fills
// font (kind, height, baseline, antialiasCapable, handle). 0, 1000 or 1064;
// on failure nothing stays open and font->handle is null.
int OpenOutlineFont(const char* fontPath, int32_t size, zvFont* font);
void FreeOutlineFont(zvOutlineFont* outline);
