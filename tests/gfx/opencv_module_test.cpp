// The drawing module is loaded by the first shape drawn, not before: a run
// that draws no shape never maps OpenCV.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gfx/coverage_mask.h"
#include "gfx/opencv_module.h"

namespace {

bool Mapped(const char* name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

TEST(OpenCVModule, TheFirstShapeLoadsItAndItDraws) {
  ASSERT_FALSE(OpenCVLoaded());
  EXPECT_FALSE(Mapped("libopencv_core"));
  EXPECT_FALSE(Mapped("libopencv_imgproc"));

  zvCoverageMask* mask = CreateCoverageMask(16, 8);
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(OpenCVLoaded()) << "making a mask draws nothing";
  const zvPoint box[4] = {{2, 1}, {9, 1}, {9, 5}, {2, 5}};
  RasterizePolygonMask(mask, box, 4, 0, 0);
  EXPECT_TRUE(OpenCVLoaded());
  EXPECT_TRUE(Mapped("libopencv_imgproc"));
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 16; x++) {
      bool inside = x >= 2 && x <= 9 && y >= 1 && y <= 5;
      EXPECT_EQ(mask->data[y * mask->rowStep + x], inside ? COVERAGE_VALUE : 0) << x << "," << y;
    }
  // A line and a far contour (clipped before the module sees it) draw too.
  RasterizeLineMask(mask, 0, 7, 15, 7, 0, 1);
  EXPECT_EQ(mask->data[7 * mask->rowStep + 12], COVERAGE_VALUE);
  const zvPoint far[3] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  ReleaseCoverageMask(mask);
  mask = CreateCoverageMask(16, 8);
  RasterizePolygonMask(mask, far, 3, 0, 0);
  EXPECT_EQ(mask->data[4 * mask->rowStep + 8], COVERAGE_VALUE);
  ReleaseCoverageMask(mask);
}

}  // namespace
