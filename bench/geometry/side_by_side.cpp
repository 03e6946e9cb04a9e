// OpenCV matrices over pixel bitmaps.
#include "bench/geometry/side_by_side.h"

// Wraps the first plane without copying, with BytesPerRow as the stride; 2-byte pixels become one
// 16-bit channel.
cv::Mat MatOf(zvBitmap* bm) {
  int type = bm->BytesPerPixel == 4 ? CV_8UC4 : bm->BytesPerPixel == 3 ? CV_8UC3 : CV_16UC1;
  return cv::Mat(bm->Height, bm->Width, type, bm->Planes[0], (size_t)bm->BytesPerRow);
}
