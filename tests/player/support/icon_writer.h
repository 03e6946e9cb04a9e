// Icon files for tests: the classic planar ".info" format, written from a
// description, so that the reader meets what a desktop writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IconSpec {
  uint8_t type = 4;                       // a project
  bool drawerData = false;                // 56 bytes of drawer data after the header
  bool hasDefaultTool = false;
  std::string defaultTool;
  bool hasToolTypes = false;
  std::vector<std::string> toolTypes;
  int16_t width = 0, height = 0, depth = 2;
  std::vector<uint8_t> pixels;            // width * height colour indices; empty: no image data
  bool selectImage = false;               // a second image (same size, colours inverted)
};

std::vector<uint8_t> WriteIcon(const IconSpec& spec);
