/*
 * Loads pictures through LoadPictureDT with the caller's colour, key, palette override and alpha
 * options, copying pixels, palette and alpha plane into a LoadedPicture. ImageMagickReads and
 * PillowReads read the same file with other decoders, each writing a PAM beside it that ReadPnm
 * decodes for comparison.
 */
#include "player/support/picture_references.h"

#include <cstdlib>
#include <fstream>

#include "gfx/argb.h"
#include "gfx/plane.h"
#include "platform/pictures/picture_load.h"

LoadedPicture LoadPictureFile(const std::string& path, int32_t colour, int32_t makeKey,
                              const uint32_t* paletteOverride, int32_t loadAlpha) {
  LoadedPicture l;
  uint8_t* pixels = nullptr;
  zvPlane* alpha = nullptr;
  uint32_t* palette = nullptr;
  l.rc = LoadPictureDT(path.c_str(), paletteOverride, colour, makeKey, loadAlpha, &pixels, &alpha,
                       &palette, &l.key, &l.width, &l.height);
  // On failure only rc is set.
  if (l.rc != 0) return l;
  size_t n = (size_t)l.width * l.height;
  for (size_t i = 0; i < n; i++) l.pixels.push_back(ARGBWord(pixels, i));
  FreeARGB(pixels);
  // A returned palette has ZV_PICTURE_PALETTE_SIZE entries and is released with std::free once
  // copied.
  if (palette != nullptr) {
    l.hasPalette = true;
    l.palette.assign(palette, palette + ZV_PICTURE_PALETTE_SIZE);
    std::free(palette);
  }
  if (alpha != nullptr) {
    l.hasAlphaPlane = true;
    for (size_t i = 0; i < n; i++) l.alpha.push_back(alpha->Planes[0][i]);
    FreePlane(alpha);
  }
  return l;
}

bool ImageMagickReads(const std::string& path, PnmImage* image) {
  std::string pam = path + ".magick.pam";
  // -depth 8 and the pam: prefix make convert write an 8-bit PAM.
  return RunShell("convert '" + path + "' -depth 8 pam:'" + pam + "' 2>/dev/null") && ReadPnm(pam, image);
}

bool PillowReads(const std::string& path, PnmImage* image) {
  std::string pam = path + ".pillow.pam", script = path + ".pillow.py";
  // The script converts to RGBA and writes a P7 RGB_ALPHA header plus the raw bytes, a form
  // ParsePnm reads with alpha; the script file sits beside the picture.
  std::ofstream(script) << "import sys\n"
                           "from PIL import Image\n"
                           "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                           "head = 'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH 4\\nMAXVAL 255\\nTUPLTYPE RGB_ALPHA\\nENDHDR\\n'\n"
                           "open(sys.argv[2], 'wb').write((head % im.size).encode() + im.tobytes())\n";
  // python3 runs by absolute path, with the picture and PAM paths passed as its two arguments.
  return RunShell("/usr/bin/python3 '" + script + "' '" + path + "' '" + pam + "' 2>/dev/null") && ReadPnm(pam, image);
}
