// Drawing a colour or a texture through a coverage plane.
#include "gfx/alpha.h"
#include "gfx/clip.h"
#include "gfx/pixel_traits.h"

// What the rows need of a pixel size: a target colour T from the colour or a
// texture pixel, writing T, moving toward T by a coverage (modes 1 and 2) and
// by a weight (mode 3).
struct zvRGB {
  // Three 8-bit channels of a target colour, each 0..255.
  uint32_t r, g, b;
};

template <typename P>
struct Ops32 {
  static constexpr int BYTES = 4;
  typedef zvRGB Target;
  // Splits 0xRRGGBB into its channels.
  static Target FromColour(uint32_t c) { return {c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}; }
  static Target Fetch(const uint8_t* p) { return {p[P::R], p[P::G], p[P::B]}; }
  static void Put(uint8_t* d, Target t) {
    // Put, like Move, zeroes the alpha byte of the 4-byte pixel.
    d[P::R] = (uint8_t)t.r; d[P::G] = (uint8_t)t.g; d[P::B] = (uint8_t)t.b; d[P::A] = 0;
  }
  static void Move(uint8_t* d, Target t, uint32_t c) {
    d[P::R] = (uint8_t)MoveToward(d[P::R], t.r, c);
    d[P::G] = (uint8_t)MoveToward(d[P::G], t.g, c);
    d[P::B] = (uint8_t)MoveToward(d[P::B], t.b, c);
    d[P::A] = 0;
  }
  // With 8-bit channels, the mode 3 weight moves each channel the same way a coverage does.
  static void Move3(uint8_t* d, Target t, uint32_t w) { Move(d, t, w); }
};

template <typename P>
struct Ops24 {
  static constexpr int BYTES = 3;
  typedef zvRGB Target;
  static Target FromColour(uint32_t c) { return {c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}; }
  static Target Fetch(const uint8_t* p) { return {p[P::R], p[P::G], p[P::B]}; }
  static void Put(uint8_t* d, Target t) {
    d[P::R] = (uint8_t)t.r; d[P::G] = (uint8_t)t.g; d[P::B] = (uint8_t)t.b;
  }
  static void Move(uint8_t* d, Target t, uint32_t c) {
    d[P::R] = (uint8_t)MoveToward(d[P::R], t.r, c);
    d[P::G] = (uint8_t)MoveToward(d[P::G], t.g, c);
    d[P::B] = (uint8_t)MoveToward(d[P::B], t.b, c);
  }
  static void Move3(uint8_t* d, Target t, uint32_t w) { Move(d, t, w); }
};

// 16-bit: the target is an R5G6B5 value. Modes 1 and 2 move a field toward
// the target's 8-bit channel, mode 3 field toward field.
template <typename P>
struct Ops16 {
  static constexpr int BYTES = 2;
  typedef uint32_t Target;
  static Target FromColour(uint32_t c) {
    uint8_t word[2];
    // The colour is turned into this layout's pixel word, stored big-endian and read back through
    // P::Read565, so the target is an R5G6B5 value as P reads it.
    StoreBE16(word, ColorToPixel(c, P::format));
    return P::Read565(word);
  }
  static Target Fetch(const uint8_t* p) { return P::Read565(p); }
  static void Put(uint8_t* d, Target t) { P::Write565(d, t); }
  // Moves field f toward the 8-bit channel t8. shift lifts f to the 8-bit scale, and precision
  // removes the coverage's 8 bits plus that shift. For red with f 0, t8 248 and c 128: 128 * 248
  // >> 11 = 15, about half of 31.
  static uint32_t Field(int32_t f, int32_t t8, int32_t c, int shift, int precision) {
    return (uint32_t)(f + (c * (t8 - (f << shift)) >> precision));
  }
  static void Move(uint8_t* d, Target t, uint32_t c) {
    uint32_t v = P::Read565(d);
    // The target's fields, each left-aligned in 8 bits; white 0xFFFF gives 0xF8, 0xFC and 0xF8.
    int32_t tr = (int32_t)(t >> 8 & 0xF8), tg = (int32_t)(t >> 3 & 0xFC), tb = (int32_t)(t << 3 & 0xF8);
    P::Write565(d, Pack565(Field((int32_t)Red565(v), tr, (int32_t)c, 3, 11),
                           Field((int32_t)Green565(v), tg, (int32_t)c, 2, 10),
                           Field((int32_t)Blue565(v), tb, (int32_t)c, 3, 11)));
  }
  // Mode 3 moves each field toward the target field of the same width by weight w.
  static void Move3(uint8_t* d, Target t, uint32_t w) {
    uint32_t v = P::Read565(d);
    P::Write565(d, Pack565(MoveToward(Red565(v), Red565(t), w), MoveToward(Green565(v), Green565(t), w),
                           MoveToward(Blue565(v), Blue565(t), w)));
  }
};

template <typename O>
static void ChannelRows(const zvAlphaChannelJob* job) {
  const int B = O::BYTES;
  // The colour is converted once for the whole blit.
  const typename O::Target colour = O::FromColour(job->colour);
  const uint32_t intensity = (uint32_t)job->intensity;
  for (int32_t i = 0; i < job->height; i++) {
    int32_t sy = job->sourceY + i, dy = job->destY + i;
    uint8_t* d = job->destPixels + ((size_t)dy * (size_t)job->destRowPixels + (size_t)job->destX) * B;
    // The row pointer is null when its plane is absent: coverage in mode 3, the alpha row without
    // a destination alpha plane, the texture row without a texture.
    const uint8_t* cov = job->coverage
        ? job->coverage + (size_t)sy * (size_t)job->coverageBytesPerRow + job->sourceX : nullptr;
    uint8_t* alpha = job->destAlpha
        ? job->destAlpha + (size_t)dy * (size_t)job->destAlphaBytesPerRow + job->destX : nullptr;
    const uint8_t* tex = job->texturePixels
        ? job->texturePixels + ((size_t)sy * (size_t)job->textureRowPixels + (size_t)job->sourceX) * B : nullptr;
    // With a texture, the target is the texture pixel at the same source position as the coverage
    // byte; without one, it is the fixed colour.
    auto target = [&](int32_t j) { return tex ? O::Fetch(tex + (size_t)j * B) : colour; };
    // Without a destination alpha plane there is nothing to merge into, so mode 2 runs as mode 1.
    int32_t mode = job->mode == 2 && !alpha ? 1 : job->mode;
    switch (mode) {
      case 0:
        // Any nonzero coverage paints solid.
        for (int32_t j = 0; j < job->width; j++)
          if (cov[j]) O::Put(d + (size_t)j * B, target(j));
        break;
      case 1:
        for (int32_t j = 0; j < job->width; j++) {
          uint32_t c = cov[j];
          // Full coverage paints outright, partial coverage blends, and zero leaves the pixel.
          if (c == 255) O::Put(d + (size_t)j * B, target(j));
          else if (c) O::Move(d + (size_t)j * B, target(j), c);
        }
        break;
      case 2:
        for (int32_t j = 0; j < job->width; j++) {
          uint32_t c = cov[j], a = alpha[j];
          if (!c) continue;
          // Where the destination already has alpha, both the colour and the alpha byte blend; the
          // alpha moves toward c by c and is then scaled by intensity / 255.
          if (a) {
            O::Move(d + (size_t)j * B, target(j), c);
            alpha[j] = (uint8_t)(intensity * MoveToward(a, c, c) / 255);
          } else {
            O::Put(d + (size_t)j * B, target(j));
            // An empty alpha byte takes the coverage scaled by the intensity; c 128 at intensity
            // 128 gives 128 * 128 / 255 = 64.
            alpha[j] = (uint8_t)(intensity * c / 255);
          }
        }
        break;
      case 3: {
        // coverage16 cannot be null here, because BltAlphaChannel refuses mode 3 without it. Its
        // rows are coverage16Stride values apart and are read at the source position.
        const uint16_t* v16 = job->coverage16 + (size_t)sy * (size_t)job->coverage16Stride + job->sourceX;
        for (int32_t j = 0; j < job->width; j++) {
          // Only the low byte serves as the blend weight, and a zero value skips the pixel. Mode 3
          // draws only the fixed colour, never a texture.
          uint32_t v = v16[j], w = v & 0xFF;
          if (!v) continue;
          // With a destination alpha plane, an existing alpha means blend and merge, and an empty
          // one means paint and set. Without the plane, mode 3 only blends.
          if (alpha && alpha[j]) {
            O::Move3(d + (size_t)j * B, colour, w);
            alpha[j] = (uint8_t)(intensity * MoveToward(alpha[j], w, w) / 255);
          } else if (alpha) {
            O::Put(d + (size_t)j * B, colour);
            alpha[j] = (uint8_t)(intensity * v / 255);
          } else {
            O::Move3(d + (size_t)j * B, colour, w);
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

void AlphaChannelPixels32(const zvAlphaChannelJob* job) {
  Dispatch32(job->format, [&](auto p) { ChannelRows<Ops32<decltype(p)>>(job); });
}

void AlphaChannelPixels24(const zvAlphaChannelJob* job) {
  Dispatch24(job->format, [&](auto p) { ChannelRows<Ops24<decltype(p)>>(job); });
}

void AlphaChannelPixels16(const zvAlphaChannelJob* job) {
  Dispatch16(job->format, [&](auto p) { ChannelRows<Ops16<decltype(p)>>(job); });
}

static int32_t Min32(int32_t a, int32_t b) { return a < b ? a : b; }

void BltAlphaChannel(const zvAlphaChannelSpec& spec) {
  const zvPlane* coverage = spec.coverage;
  zvBitmap* dst = spec.destination;
  const zvBlitArea& a = spec.area;
  int32_t mode = spec.mode, coverage16Stride = spec.coverage16Stride;
  const uint16_t* coverage16 = spec.coverage16;
  const zvBitmap* texture = spec.texture;
  zvPlane* destAlpha = spec.destAlpha;
  if (!dst) {
    PrintNullDestination("ERROR! BLTALPHACHANNEL() CALLED WITH DST=NULL!\n");
    return;
  }
  // Modes outside 0..3 draw nothing and print nothing.
  if (mode < 0 || mode > 3) return;
  // Mode 3 needs only the 16-bit array; the other modes need a chunky coverage plane.
  if (mode == 3 ? !coverage16 : (!coverage || !coverage->Planes[0] || coverage->Kind != ZV_BITMAP_CHUNKY)) return;
  // An unusable destination alpha plane is dropped, not refused, so mode 2 then blends as mode 1.
  if (destAlpha && (!destAlpha->Planes[0] || destAlpha->Kind != ZV_BITMAP_CHUNKY)) destAlpha = nullptr;
  zvLockedPixels dl(dst), tl(const_cast<zvBitmap*>(texture));
  // An absent texture needs no lock, but a texture that fails to lock stops the blit.
  if (!dl.lockHandle || (texture && !tl.lockHandle)) return;
  // The caller's sizes bound the copy, and so do the planes and bitmaps themselves.
  int32_t sw = a.sourceWidth, sh = a.sourceHeight;
  int32_t dw = Min32(a.destWidth, dl.width), dh = Min32(a.destHeight, dl.height);
  if (mode != 3) { sw = Min32(sw, coverage->Width); sh = Min32(sh, coverage->Height); }
  else sw = Min32(sw, coverage16Stride);  // the 16-bit rows hold `stride` values
  // A texture also bounds the source, even in mode 3, where its pixels are not read.
  if (texture) { sw = Min32(sw, tl.width); sh = Min32(sh, tl.height); }
  if (destAlpha) { dw = Min32(dw, destAlpha->Width); dh = Min32(dh, destAlpha->Height); }
  zvBlitRect r;
  // A texture whose format differs from the destination's draws nothing, since its pixels are
  // fetched raw in the destination layout.
  bool sameFormat = !texture || tl.format == dl.format;
  if (sameFormat && ClipBlit(a.sx, a.sy, sw, sh, a.dx, a.dy, dw, dh, a.width, a.height, &r)) {
    zvAlphaChannelJob job = {};
    job.sourceX = r.sx; job.sourceY = r.sy;
    job.destPixels = dl.base; job.destX = r.dx; job.destY = r.dy; job.destRowPixels = dl.rowPixels;
    job.width = r.w; job.height = r.h;
    job.coverage = mode != 3 ? coverage->Planes[0] : nullptr;
    job.coverageBytesPerRow = mode != 3 ? coverage->BytesPerRow : 0;
    job.destAlpha = destAlpha ? destAlpha->Planes[0] : nullptr;
    job.destAlphaBytesPerRow = destAlpha ? destAlpha->BytesPerRow : 0;
    job.format = dl.format;
    // Only the low 24 bits of the colour are kept.
    job.colour = spec.colour & 0xFFFFFF;
    job.mode = mode;
    // The intensity passes through ClampLevel before the rows multiply by it.
    job.intensity = (int32_t)ClampLevel(spec.intensity);
    job.coverage16 = coverage16;
    job.coverage16Stride = coverage16Stride;
    job.texturePixels = texture ? tl.base : nullptr;
    job.textureRowPixels = texture ? tl.rowPixels : 0;
    // The destination's bytes per pixel pick the row routine; any other size draws nothing.
    switch (dl.bytesPerPixel) {
      case 3: AlphaChannelPixels24(&job); break;
      case 4: AlphaChannelPixels32(&job); break;
      case 2: AlphaChannelPixels16(&job); break;
      default: break;
    }
  }
}
