// fontconfig lookups of outline fonts by family.
#include "objects/font_match.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>

// This records a successful FcInit, so FcFini runs only after fontconfig was initialised.
static bool initialised;

void ReleaseFontMatching() {
  if (initialised) FcFini();
  initialised = false;
}

bool FindFontFileByFamily(const char* family, bool bold, bool italic, char* out, size_t size) {
  // FcInit runs on every lookup; once the configuration is loaded it does nothing more.
  if (!family || !*family || !FcInit()) return false;
  initialised = true;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration and default substitutions fill the pattern in before matching.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  bool found = false;
  // FcFontMatch returns the closest font, even from another family. The match is taken only when
  // one of its family names equals the one asked for, case aside.
  if (match && result == FcResultMatch) {
    FcChar8* name = nullptr;
    bool sameFamily = false;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; i++)
      if (strcasecmp((const char*)name, family) == 0) sameFamily = true;
    FcChar8* file = nullptr;
    // The path must fit together with its terminating NUL.
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        strlen((const char*)file) < size) {
      strcpy(out, (const char*)file);
      found = true;
    }
  }
  if (match) FcPatternDestroy(match);
  return found;
}
