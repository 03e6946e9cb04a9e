// Fuzz target: any bytes as an icon file. An icon the reader takes must
// hold exactly its count of terminated tool types, a picture whose every
// pixel can be read, and tool types that make an option string the lexer
// can scan; a refused one must come back as nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "fuzz/fuzz_files.h"
#include "player/options.h"
#include "platform/display/system_tray.h"
#include "platform/files/icon_file.h"
#include "player/tool_type_options.h"

static void CheckIcon(const zvDiskObject* icon) {
  if (icon->toolTypeCount < 0 || icon->toolTypeCount > ZV_ICON_MAX_TOOL_TYPES) FuzzFail("a wrong tool-type count");
  if (icon->toolTypes != nullptr) {
    for (int32_t i = 0; i < icon->toolTypeCount; i++)
      if (icon->toolTypes[i] == nullptr) FuzzFail("a missing tool type");
    if (icon->toolTypes[icon->toolTypeCount] != nullptr) FuzzFail("tool types without their end");
  }
  const zvIconImage& image = icon->image;
  int colours = 0;
  for (int32_t y = -1; y <= image.height; y++)
    for (int32_t x = -1; x <= image.width; x++) colours |= IconPixel(&image, x, y);
  if (colours >> image.depth != 0) FuzzFail("a colour beyond the depth");
  zvTrayPicture picture{};
  if (MakeTrayPicture(icon, &picture) == 0) FreeTrayPicture(&picture);

  char options[ZV_OPTION_STRING_SIZE] = "\"a\"";
  size_t used = std::strlen(options);
  if (AppendToolTypeOptions(icon->toolTypes, icon->toolTypeCount, "a", options, sizeof options, &used) != 0) return;
  if (used >= sizeof options || options[used] != '\0') FuzzFail("an option string beyond its buffer");
  zvOptionValues values{};
  zvCommandLineArg* args = nullptr;
  ParseOptionString(options, &values, &args);
  // Whatever the tool types hold, an icon never sets these.
  for (int slot : {OPT_PRIVATE1, OPT_COMPILE, OPT_LINKFILES, OPT_DEBUGDEVICE})
    if (values.given[slot]) FuzzFail("an icon set an option it may not");
  if (values.value[OPT_PATH] == nullptr || std::strcmp(values.value[OPT_PATH], "a") != 0)
    FuzzFail("tool types changed the applet's name");
  FreeOptionValues(&values);
  FreeCommandLineArgs(&args);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvDiskObject* icon = nullptr;
  int error = ReadDiskObject(data, size, &icon);
  if (error != ZV_ICON_OK) {
    if (icon != nullptr) FuzzFail("a refused icon that came back");
    return 0;
  }
  if (icon == nullptr) FuzzFail("an accepted icon that is missing");
  CheckIcon(icon);
  FreeDiskObject(icon);
  return 0;
}
