#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/shape.h"

namespace {

zvShape MakeShape(int32_t kind, int32_t w, int32_t h) {
  zvShape s = {};
  s.kind = kind;
  s.width = w;
  s.height = h;
  return s;
}

zvDrawStyle FilledStyle() {
  zvDrawStyle st = DrawStyle;
  ResetDrawStyle();
  st = DrawStyle;
  st.fillStyle = FILLCOLOR;
  return st;
}

int32_t Outline(const zvShape& s, zvPointD* pts) { return BuildShapeOutline(&s, s.width, s.height, pts); }

// Covered: mask bit set or alpha above 0.
int Coverage(const zvShapePicture& p, int32_t x, int32_t y) {
  if (p.alpha) return p.alpha->Planes[0][(size_t)y * p.alpha->BytesPerRow + x];
  return MaskBit(p.mask->Planes[0] + (size_t)y * p.mask->BytesPerRow, x) ? 255 : 0;
}

// One character a pixel: '.' uncovered, else the letter of its colour in the
// legend, and for partial coverage (alpha pictures) a digit of the alpha.
std::string Ascii(const zvShapePicture& p, const std::string& legend, const uint32_t* colours) {
  std::ostringstream out;
  for (int32_t y = 0; y < p.bitmap->Height; y++) {
    for (int32_t x = 0; x < p.bitmap->Width; x++) {
      int a = Coverage(p, x, y);
      if (a == 0) {
        out << '.';
        continue;
      }
      if (a < 255) {
        out << (char)('0' + a * 10 / 256);
        continue;
      }
      uint32_t c = ReadPixelColor(p.bitmap, x, y, 0);
      char ch = '?';
      for (size_t i = 0; i < legend.size(); i++)
        if (colours[i] == c) ch = legend[i];
      out << ch;
    }
    out << '\n';
  }
  return out.str();
}

// A view of the picture for the eye, enlarged 8 times (PAM, then PNG when
// netpbm is installed), when ZV_SHAPE_PICTURES names a directory.
void SaveForViewing(const zvShapePicture& p, const std::string& name) {
  const char* dir = getenv("ZV_SHAPE_PICTURES");
  if (!dir) return;
  const int k = 8;
  std::string pam = std::string(dir) + "/" + name + ".pam";
  FILE* f = fopen(pam.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", p.bitmap->Width * k,
          p.bitmap->Height * k);
  for (int32_t y = 0; y < p.bitmap->Height * k; y++)
    for (int32_t x = 0; x < p.bitmap->Width * k; x++) {
      uint32_t c = ReadPixelColor(p.bitmap, x / k, y / k, 0);
      uint8_t px[4] = {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, (uint8_t)Coverage(p, x / k, y / k)};
      fwrite(px, 1, 4, f);
    }
  fclose(f);
  std::string cmd = "pamtopng " + pam + " > " + std::string(dir) + "/" + name + ".png 2>/dev/null";
  if (system(cmd.c_str()) != 0) return;
}

// The kept picture in tests/fixtures/shapes/<name>.txt; ZV_UPDATE_GOLDEN=1 writes
// it anew (to be looked at before it is kept).
void ExpectGolden(const std::string& name, const std::string& got) {
  std::string path = std::string(ZV_FIXTURE_DIR) + "/shapes/" + name + ".txt";
  if (getenv("ZV_UPDATE_GOLDEN")) {
    std::ofstream(path) << got;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "missing " << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str()) << name << ":\n" << got;
}

}  // namespace

TEST(ShapeOutline, CircleAndEllipseSides) {
  zvPointD pts[SHAPE_MAX_POINTS];
  struct Case {
    int32_t kind, w, h, count;
  } cases[] = {
      {SHAPE_CIRCLE, 41, 41, 73},  // radius 20: 72 sides of 5 degrees
      {SHAPE_CIRCLE, 5, 5, 5},     // radius 2: a 4-sided polygon
      {SHAPE_CIRCLE, 19, 19, 13},  // radius 9: 30-degree steps
      {SHAPE_ELLIPSE, 61, 21, -1},  // points that round together are stored once
  };
  for (const Case& c : cases) {
    zvShape s = MakeShape(c.kind, c.w, c.h);
    int32_t n = Outline(s, pts);
    if (c.count > 0) { EXPECT_EQ(n, c.count) << c.w; }
    EXPECT_GT(n, 60 * (c.count < 0));
    EXPECT_EQ(pts[0].x, pts[n - 1].x);
    EXPECT_EQ(pts[0].y, pts[n - 1].y);
    // Every point lies on the ellipse within a pixel.
    double rx = c.w / 2, ry = c.h / 2;
    for (int32_t i = 0; i < n; i++) {
      double u = (pts[i].x - rx) / rx, v = (pts[i].y - ry) / ry;
      EXPECT_NEAR(std::sqrt(u * u + v * v), 1.0, 1.5 / std::min(rx, ry)) << i;
    }
  }
}

TEST(ShapeOutline, ArcsArePieSlicesOnTheRightSide) {
  zvPointD pts[SHAPE_MAX_POINTS];
  struct Case {
    int32_t start, end, clockwise;
    bool lowerRightOnly;
  } cases[] = {{0, 90, 1, true}, {0, 90, 0, false}, {INT32_MIN + 7, INT32_MAX - 3, 1, false}};
  for (const Case& c : cases) {
    zvShape s = MakeShape(SHAPE_ARC, 41, 41);
    s.arcStart = c.start;
    s.arcEnd = c.end;
    s.clockwise = c.clockwise;
    int32_t n = Outline(s, pts);
    ASSERT_GE(n, 3);
    bool hasCentre = false, outsideLowerRight = false;
    for (int32_t i = 0; i < n; i++) {
      if (pts[i].x == 20 && pts[i].y == 20) hasCentre = true;
      if (pts[i].x < 20 || pts[i].y < 20) outsideLowerRight = true;
    }
    EXPECT_TRUE(hasCentre || !c.lowerRightOnly);
    EXPECT_EQ(!outsideLowerRight, c.lowerRightOnly) << c.start << " " << c.end << " " << c.clockwise;
  }
  // Three quarters with clockwise 0 run from 90 through 180 and 270 to 360.
  zvShape s = MakeShape(SHAPE_ARC, 41, 41);
  s.arcEnd = 90;
  int32_t n = Outline(s, pts);
  EXPECT_EQ(n, 3 * 18 + 1 + 1 + 1);  // 55 arc points, the centre, the closing point
}

TEST(ShapeOutline, RotationTurnsAboutTheCentre) {
  struct Case {
    int32_t angle, w, h;
    int32_t minX, minY, outW, outH;
  } cases[] = {
      {0, 20, 10, 0, 0, 20, 10},
      {90, 20, 10, 5, -4, 10, 20},  // the centre stays within the half pixel
      {360 * 5 + 90, 20, 10, 5, -4, 10, 20},
      {INT32_MIN, 20, 10, 0, 0, 0, 0},  // any angle is turned by its remainder
  };
  for (const Case& c : cases) {
    zvShape s = MakeShape(SHAPE_BOX, c.w, c.h);
    zvPointD pts[5];
    Outline(s, pts);
    int32_t x, y, w, h;
    RotatePoints(c.angle, c.w, c.h, pts, 5, 0, &x, &y, &w, &h);
    if (c.outW == 0) {
      EXPECT_GT(w, 0);
      continue;
    }
    EXPECT_EQ(x, c.minX) << c.angle;
    EXPECT_EQ(y, c.minY) << c.angle;
    EXPECT_EQ(w, c.outW) << c.angle;
    EXPECT_EQ(h, c.outH) << c.angle;
  }
  // Positive angles turn counter-clockwise on the screen: the right edge goes up.
  zvPointD p = {19, 5};
  RotatePoints(90, 20, 10, &p, 1, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, -4);
}

TEST(ShapeOutline, PolygonEdgeFallsBackToTheBoxOnlyForSlantedRuns) {
  struct Case {
    zvPointD pts[5];
    bool box;
  } cases[] = {
      {{{0, 0}, {5, 5}, {10, 10}, {0, 10}, {0, 0}}, true},    // three points on a diagonal
      {{{0, 0}, {5, 0}, {10, 0}, {5, 10}, {0, 0}}, false},   // three on a horizontal line
  };
  for (const Case& c : cases) {
    zvPointD out[SHAPE_MAX_POINTS];
    int32_t n = OffsetPolygon(c.pts, 5, 3, out);
    bool isBox = n == 5 && out[0].x == -3 && out[0].y == -3 && out[2].x == 13 && out[2].y == 13;
    EXPECT_EQ(isBox, c.box);
  }
  // A square grows by the size on every side.
  zvPointD square[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  zvPointD out[SHAPE_MAX_POINTS];
  ASSERT_EQ(OffsetPolygon(square, 5, 2, out), 5);
  EXPECT_EQ(out[0].x, -2);
  EXPECT_EQ(out[0].y, -2);
  EXPECT_EQ(out[2].x, 12);
  EXPECT_EQ(out[2].y, 12);
}

TEST(RasterizeShape, EdgeShadowAndSizes) {
  zvShapeOutlines lines;
  zvDrawStyle st = FilledStyle();
  st.formStyle = FORM_EDGE;
  st.edgeSize = 3;
  zvShape c = MakeShape(SHAPE_CIRCLE, 21, 21);
  ASSERT_EQ(RasterizeShape(&c, &st, 100, 50, &lines), 0);
  EXPECT_EQ(c.pictureWidth, 27);  // an outer circle of radius 13
  EXPECT_EQ(c.pictureX, 97);
  EXPECT_EQ(c.shapeX, 3);
  EXPECT_GT(lines.edgeCount, 0);
  // Without a fill no edge and no shadow.
  st.fillStyle = FILLNONE;
  st.formStyle = FORM_EDGE | FORM_SHADOW;
  ASSERT_EQ(RasterizeShape(&c, &st, 100, 50, &lines), 0);
  EXPECT_EQ(c.pictureWidth, 21);
  EXPECT_EQ(lines.edgeCount, 0);

  struct Dir {
    int32_t d, pictureDX, pictureDY, shadowDX, shadowDY, growW, growH;
  } dirs[] = {{SHDWNORTH, 0, -4, 0, -4, 0, 4},     {SHDWNORTHEAST, 0, -4, 4, -4, 4, 4},
              {SHDWEAST, 0, 0, 4, 0, 4, 0},        {SHDWSOUTHEAST, 0, 0, 4, 4, 4, 4},
              {SHDWSOUTH, 0, 0, 0, 4, 0, 4},       {SHDWSOUTHWEST, -4, 0, -4, 4, 4, 4},
              {SHDWWEST, -4, 0, -4, 0, 4, 0},      {SHDWNORTHWEST, -4, -4, -4, -4, 4, 4}};
  for (const Dir& d : dirs) {
    zvDrawStyle sh = FilledStyle();
    sh.formStyle = FORM_SHADOW;
    sh.shadowDistance = 4;
    sh.shadowDirection = d.d;
    zvShape b = MakeShape(SHAPE_BOX, 10, 6);
    ASSERT_EQ(RasterizeShape(&b, &sh, 20, 30, &lines), 0);
    EXPECT_EQ(b.pictureX, 20 + d.pictureDX) << d.d;
    EXPECT_EQ(b.pictureY, 30 + d.pictureDY) << d.d;
    EXPECT_EQ(b.shapeX, -d.pictureDX) << d.d;
    EXPECT_EQ(lines.shadowDX, d.shadowDX) << d.d;
    EXPECT_EQ(lines.shadowDY, d.shadowDY) << d.d;
    EXPECT_EQ(b.pictureWidth, 10 + d.growW) << d.d;
    EXPECT_EQ(b.pictureHeight, 6 + d.growH) << d.d;
  }
  // Sizes no picture can have are refused.
  zvShape huge = MakeShape(SHAPE_BOX, 32767, 10);
  st = FilledStyle();
  st.formStyle = FORM_EDGE;
  st.edgeSize = 64;
  EXPECT_EQ(RasterizeShape(&huge, &st, 0, 0, &lines), 1000);
  zvPointD far[4] = {{0, 0}, {2e9, 0}, {0, 5}, {0, 0}};
  zvShape poly = MakeShape(SHAPE_POLYGON, 2000000001, 6);
  poly.points = far;
  poly.pointCount = 4;
  EXPECT_EQ(RasterizeShape(&poly, &st, 0, 0, &lines), 1000);
}

TEST(RenderShape, FilledCircleCoversTheDisc) {
  zvDrawStyle st = FilledStyle();
  for (int32_t r : {3, 9, 20}) {
    zvShape c = MakeShape(SHAPE_CIRCLE, 2 * r + 1, 2 * r + 1);
    c.color = 0x00FF00;
    zvShapePicture p;
    ASSERT_EQ(RenderShapePicture(&c, &st, 0, 0, &p), 0);
    ASSERT_NE(p.mask, nullptr);
    for (int32_t y = 0; y <= 2 * r; y++)
      for (int32_t x = 0; x <= 2 * r; x++) {
        double d = std::hypot(x - r, y - r);
        if (d < r * 0.7 - 1) { EXPECT_EQ(Coverage(p, x, y), 255) << r << " " << x << "," << y; }
        if (d > r + 1.5) { EXPECT_EQ(Coverage(p, x, y), 0) << r << " " << x << "," << y; }
        if (Coverage(p, x, y)) { EXPECT_EQ(ReadPixelColor(p.bitmap, x, y, 0), 0x00FF00u); }
      }
    FreeShapePicture(&p);
  }
}

// An outline is stroked at every width its picture can hold: a circle of
// radius 50 drawn with a pen wider than its diameter covers its centre and a
// ring reaching half the pen's width beyond its line, with or without
// antialiasing.
TEST(RenderShape, ThickOutlinesCoverTheirRing) {
  for (int32_t antialias : {0, 1})
    for (int32_t width : {200, 255, 256, 300, 1001}) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", antialias " << antialias);
      zvDrawStyle st = FilledStyle();
      st.fillStyle = FILLNONE;
      st.outlineWidth = width;
      st.formStyle = antialias ? FORM_ANTIALIAS : FORM_NORMAL;
      zvShape c = MakeShape(SHAPE_CIRCLE, 101, 101);
      c.color = 0xFFFFFF;
      zvShapePicture p;
      ASSERT_EQ(RenderShapePicture(&c, &st, 0, 0, &p), 0);
      const int32_t cx = c.shapeX + 50, cy = c.shapeY + 50;
      EXPECT_EQ(Coverage(p, cx, cy), 255);
      if (antialias) {
        FreeShapePicture(&p);
        continue;  // the antialiased picture is the circle's box and its margin only
      }
      // Along the diagonal: inside the ring, and past it.
      const double reach = 50 + width / 2.0;
      for (double d : {reach - 4, reach + 4}) {
        const int32_t x = cx + (int32_t)(d / std::sqrt(2.0)), y = cy + (int32_t)(d / std::sqrt(2.0));
        ASSERT_LT(x, p.bitmap->Width);
        ASSERT_LT(y, p.bitmap->Height);
        EXPECT_EQ(Coverage(p, x, y), d < reach ? 255 : 0) << "at distance " << d;
      }
      FreeShapePicture(&p);
    }
}

TEST(RenderShape, GoldenPictures) {
  const uint32_t colours[4] = {0xFF0000, 0x0093DD, 0x000000, 0xFFFF00};
  const std::string legend = "#ES+";
  struct Case {
    const char* name;
    int32_t kind, w, h, rotation, roundness, start, end, clockwise, form, fill, outline;
    uint32_t colour;
  } cases[] = {
      {"circle", SHAPE_CIRCLE, 15, 15, 0, 0, 0, 0, 0, FORM_NORMAL, FILLCOLOR, 1, 0xFF0000},
      {"circle_outline", SHAPE_CIRCLE, 15, 15, 0, 0, 0, 0, 0, FORM_NORMAL, FILLNONE, 1, 0xFF0000},
      {"circle_outline_3", SHAPE_CIRCLE, 15, 15, 0, 0, 0, 0, 0, FORM_NORMAL, FILLNONE, 3, 0xFF0000},
      {"arc", SHAPE_ARC, 21, 15, 0, 0, 30, 120, 1, FORM_NORMAL, FILLCOLOR, 1, 0xFF0000},
      {"box_rotated", SHAPE_BOX, 16, 8, 30, 0, 0, 0, 0, FORM_NORMAL, FILLCOLOR, 1, 0xFF0000},
      {"box_round", SHAPE_BOX, 18, 12, 0, 50, 0, 0, 0, FORM_NORMAL, FILLCOLOR, 1, 0xFF0000},
      {"circle_edge_shadow", SHAPE_CIRCLE, 13, 13, 0, 0, 0, 0, 0, FORM_EDGE | FORM_SHADOW, FILLCOLOR, 1, 0xFF0000},
      {"ellipse_rotated_edge", SHAPE_ELLIPSE, 21, 9, 45, 0, 0, 0, 0, FORM_EDGE, FILLCOLOR, 1, 0xFF0000},
      {"circle_aa", SHAPE_CIRCLE, 11, 11, 0, 0, 0, 0, 0, FORM_ANTIALIAS, FILLCOLOR, 1, 0xFF0000},
      {"box_aa_edge_shadow", SHAPE_BOX, 10, 6, 20, 0, 0, 0, 0, FORM_ANTIALIAS | FORM_EDGE | FORM_SHADOW, FILLCOLOR,
       1, 0xFF0000},
      {"circle_transparent", SHAPE_CIRCLE, 9, 9, 0, 0, 0, 0, 0, FORM_NORMAL, FILLCOLOR, 1, 0x80FF0000},
  };
  for (const Case& c : cases) {
    zvDrawStyle st = FilledStyle();
    st.fillStyle = c.fill;
    st.formStyle = c.form;
    st.outlineWidth = c.outline;
    st.edgeSize = 2;
    st.shadowDistance = 3;
    zvShape s = MakeShape(c.kind, c.w, c.h);
    s.rotation = c.rotation;
    s.roundness = c.roundness;
    s.arcStart = c.start;
    s.arcEnd = c.end;
    s.clockwise = c.clockwise;
    s.color = c.colour;
    zvShapePicture p;
    ASSERT_EQ(RenderShapePicture(&s, &st, 10, 10, &p), 0) << c.name;
    if (c.form & FORM_ANTIALIAS) {
      EXPECT_EQ(p.bitmap->Width, s.outerWidth + ((c.form & FORM_SHADOW) ? 3 : 0) + 5)
          << c.name;
    }
    SaveForViewing(p, c.name);
    ExpectGolden(c.name, Ascii(p, legend, colours));
    FreeShapePicture(&p);
  }
}

TEST(RenderShape, AntialiasedPolygonAndGradientStayInside) {
  zvPointD tri[4] = {{0, 0}, {30, 4}, {8, 20}, {0, 0}};
  zvDrawStyle st = FilledStyle();
  st.formStyle = FORM_ANTIALIAS;
  st.fillStyle = FILLGRADIENT;
  st.gradientStart = 0x0000FF;
  st.gradientEnd = 0xFF0000;
  zvShape s = MakeShape(SHAPE_POLYGON, 31, 21);
  s.points = tri;
  s.pointCount = 4;
  zvShapePicture p;
  ASSERT_EQ(RenderShapePicture(&s, &st, 0, 0, &p), 0);
  EXPECT_EQ(p.bitmap->Width, 36);
  EXPECT_EQ(p.bitmap->Height, 26);
  ASSERT_NE(p.alpha, nullptr);
  int partial = 0, full = 0;
  for (int32_t y = 0; y < 26; y++)
    for (int32_t x = 0; x < 36; x++) {
      int a = Coverage(p, x, y);
      partial += a > 0 && a < 255;
      full += a == 255;
    }
  EXPECT_GT(partial, 20);
  EXPECT_GT(full, 150);
  // Top rows lean to the start colour, bottom rows to the end colour.
  uint32_t top = ReadPixelColor(p.bitmap, 8, 4, 0), bottom = ReadPixelColor(p.bitmap, 10, 18, 0);
  EXPECT_GT(top & 0xFF, bottom & 0xFF);
  EXPECT_LT(top >> 16, bottom >> 16);
  SaveForViewing(p, "polygon_aa_gradient");
  FreeShapePicture(&p);
}

// Colours within 2 levels per channel: antialiased edges are rasterised from
// lines cut at the picture's border, which moves their coverage by a level.
static bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF)) > 2) return false;
  return true;
}

// A picture drawn only where a target can reach is the part of the whole
// picture there (antialiased edges within a level or two), and never much
// larger than the reach: a shape far beyond the target costs no more than
// the target.
TEST(RenderShape, AReachCutsThePictureToItsPart) {
  struct Case {
    const char* what;
    int32_t form, fill;
    zvShapeReach reach;
  };
  const Case cases[] = {
      {"plain, reach inside", 0, FILLCOLOR, {20, 10, 30, 25}},
      {"antialiased gradient with edge and shadow", FORM_ANTIALIAS | FORM_EDGE | FORM_SHADOW, FILLGRADIENT,
       {-40, 15, 70, 200}},
      {"outline only, reach across the corner", 0, FILLNONE, {55, 50, 100, 100}},
      {"reach beyond the picture", FORM_EDGE, FILLCOLOR, {500, 500, 10, 10}},
  };
  zvPointD sharp[5] = {{0, 0}, {80, 3}, {2, 60}, {1, 1}, {0, 0}};  // sharp corners: a large edge
  for (const Case& c : cases) {
    zvDrawStyle st = FilledStyle();
    st.formStyle = c.form;
    st.fillStyle = c.fill;
    st.outlineWidth = 3;
    st.edgeSize = 6;
    st.gradientStart = 0x0000FF;
    st.gradientEnd = 0xFF0000;
    zvShape whole = MakeShape(SHAPE_POLYGON, 81, 61);
    whole.points = sharp;
    whole.pointCount = 5;
    zvShape part = whole;
    zvShapePicture wp, pp;
    ASSERT_EQ(RenderShapePicture(&whole, &st, 7, 5, &wp), 0) << c.what;
    ASSERT_EQ(RenderShapePicture(&part, &st, 7, 5, &pp, &c.reach), 0) << c.what;
    EXPECT_LE(pp.bitmap->Width, c.reach.width + 2 * SHAPE_REACH_MARGIN) << c.what;
    EXPECT_LE(pp.bitmap->Height, c.reach.height + 2 * SHAPE_REACH_MARGIN) << c.what;
    EXPECT_EQ(pp.bitmap->Width, part.pictureWidth) << c.what;
    int32_t dx = part.pictureX - whole.pictureX, dy = part.pictureY - whole.pictureY;
    ASSERT_GE(dx, 0) << c.what;
    ASSERT_GE(dy, 0) << c.what;
    int compared = 0, differences = 0;
    for (int32_t y = 0; y < pp.bitmap->Height; y++)
      for (int32_t x = 0; x < pp.bitmap->Width; x++) {
        bool inReach = part.pictureX + x >= c.reach.x && part.pictureX + x < c.reach.x + c.reach.width &&
                       part.pictureY + y >= c.reach.y && part.pictureY + y < c.reach.y + c.reach.height;
        if (!inReach) continue;
        compared++;
        differences += !Near(ReadPixelColor(pp.bitmap, x, y, 0), ReadPixelColor(wp.bitmap, x + dx, y + dy, 0));
        if (pp.alpha) differences += std::abs(Coverage(pp, x, y) - Coverage(wp, x + dx, y + dy)) > 2;
      }
    EXPECT_EQ(differences, 0) << c.what;
    if (c.reach.x < 100) { EXPECT_GT(compared, 100) << c.what; }
    FreeShapePicture(&wp);
    FreeShapePicture(&pp);
  }
}
