// Drawing a bitmap through its 8-bit alpha channel.
#include <cstring>

#include "gfx/alpha.h"
#include "gfx/clip.h"
#include "gfx/pixel_simd.h"
#include "gfx/pixel_traits.h"
#include "gfx/wide_rows.h"

// Weight 255 becomes 256 so that MoveToward lands exactly on the source.
static inline uint32_t FullWeight(uint32_t a) { return a + (a == 255); }

#if defined(__SSE2__)
// Four pixels whose per-pixel weights sit in the low four 16-bit lanes of w
// and whose keep mask (all ones where alpha is 0 or 255) in the low four
// 16-bit lanes of keep: d + ((s - d) * w >> 8) per byte, computed as a signed
// high multiply of (s - d) << 7 by w << 1, exact for w up to 256.
static inline __m128i Blend4(__m128i sv, __m128i dv, __m128i w, __m128i keep, __m128i alphaBytes) {
  const __m128i zero = _mm_setzero_si128();
  // The doubled weights are spread so that wlo holds pixel 0's weight in lanes 0 to 3 and pixel
  // 1's in lanes 4 to 7, and whi does the same for pixels 2 and 3, matching the byte unpacks of
  // dv, whose low eight bytes are pixels 0 and 1.
  __m128i w2 = _mm_slli_epi16(_mm_unpacklo_epi16(w, w), 1);
  __m128i wlo = _mm_unpacklo_epi32(w2, w2), whi = _mm_unpackhi_epi32(w2, w2);
  __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
  // (s - d) lies in -255..255, so shifting it left by 7 still fits 16 bits, and the high half of
  // its product with 2w is (s - d) * w >> 8; for example s 200, d 100 and weight 128 give 12800 *
  // 256 >> 16 = 50, so the result is 150.
  __m128i lo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(sv, zero), dlo), 7);
  __m128i hi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(sv, zero), dhi), 7);
  lo = _mm_add_epi16(dlo, _mm_mulhi_epi16(lo, wlo));
  hi = _mm_add_epi16(dhi, _mm_mulhi_epi16(hi, whi));
  // Each result already lies between d and s, so the saturating pack clips nothing.
  __m128i r = _mm_packus_epi16(lo, hi);
  keep = _mm_unpacklo_epi16(keep, keep);
  // keep is widened to one 32-bit mask per pixel. Where it is clear, the pixel's alpha byte is
  // zeroed, as in the scalar loop. Where the weight was 0 or 256, the result is exactly d or s,
  // alpha byte included.
  return _mm_andnot_si128(_mm_andnot_si128(keep, alphaBytes), r);
}
#endif

template <typename P>
static void AlphaRow32(const uint8_t* s, uint8_t* d, const uint8_t* alpha, int32_t n) {
  // AlphaRow32Wide returns how many leading pixels it has already drawn: a multiple of eight, or 0
  // without AVX2. The SSE2 and scalar loops carry on from that pixel.
  int32_t j = AlphaRow32Wide(P::A, s, d, alpha, n);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i all = _mm_set1_epi16(255);
  // The alpha byte survives only where the weight is 0 or 255.
  const __m128i alphaBytes = _mm_set1_epi32((int)(0xFFu << (8 * P::A)));
  for (; j + 8 <= n; j += 8) {
    uint64_t a8;
    memcpy(&a8, alpha + j, 8);
    // The eight alpha bytes are tested as one word. All zero leaves the destination as it is, and
    // all 255 copies the 32 source bytes with their alpha bytes.
    if (a8 == 0) continue;
    if (a8 == ~0ull) { memcpy(d + 4 * j, s + 4 * j, 32); continue; }
    __m128i av = _mm_loadl_epi64((const __m128i*)(alpha + j));
    __m128i a16 = _mm_unpacklo_epi8(av, zero);
    // full is all ones where alpha is 255, and subtracting it adds one there, so weight 255
    // becomes 256 and lands exactly on the source.
    __m128i full = _mm_cmpeq_epi16(a16, all);
    __m128i w = _mm_sub_epi16(a16, full);
    __m128i keep = _mm_or_si128(full, _mm_cmpeq_epi16(a16, zero));
    uint8_t* dp = d + 4 * j;
    const uint8_t* sp = s + 4 * j;
    __m128i r0 = Blend4(_mm_loadu_si128((const __m128i*)sp), _mm_loadu_si128((const __m128i*)dp), w, keep,
                        alphaBytes);
    // The upper four weights and keep lanes are moved down to serve pixels 4 to 7.
    __m128i r1 = Blend4(_mm_loadu_si128((const __m128i*)(sp + 16)), _mm_loadu_si128((const __m128i*)(dp + 16)),
                        _mm_unpackhi_epi64(w, w), _mm_unpackhi_epi64(keep, keep), alphaBytes);
    _mm_storeu_si128((__m128i*)dp, r0);
    _mm_storeu_si128((__m128i*)(dp + 16), r1);
  }
#endif
  // This loop takes the leftover pixels, or every pixel without SIMD. Alpha 0 skips the pixel, 255
  // copies the whole word, and any other alpha blends the three colour channels and zeroes the
  // alpha byte, as the vector paths do.
  for (; j < n; j++) {
    uint32_t a = alpha[j];
    if (a == 0) continue;
    const uint8_t* sp = s + 4 * j;
    uint8_t* dp = d + 4 * j;
    if (a == 255) { memcpy(dp, sp, 4); continue; }
    dp[P::R] = (uint8_t)MoveToward(dp[P::R], sp[P::R], a);
    dp[P::G] = (uint8_t)MoveToward(dp[P::G], sp[P::G], a);
    dp[P::B] = (uint8_t)MoveToward(dp[P::B], sp[P::B], a);
    dp[P::A] = 0;
  }
}

static void AlphaPixels24(const uint8_t* s, uint8_t* d, const uint8_t* alpha, int32_t from, int32_t to) {
  for (int32_t j = from; j < to; j++) {
    // FullWeight keeps this loop free of branches: weight 0 leaves each channel as it is and 256
    // reaches the source.
    uint32_t w = FullWeight(alpha[j]);
    d[3 * j] = (uint8_t)MoveToward(d[3 * j], s[3 * j], w);
    d[3 * j + 1] = (uint8_t)MoveToward(d[3 * j + 1], s[3 * j + 1], w);
    d[3 * j + 2] = (uint8_t)MoveToward(d[3 * j + 2], s[3 * j + 2], w);
  }
}

// Groups of eight fully transparent or fully opaque pixels are skipped or
// copied whole; mixed groups and the rest go pixel by pixel without branches.
static void AlphaRow24(const uint8_t* s, uint8_t* d, const uint8_t* alpha, int32_t n) {
  int32_t j = 0;
  while (j < n) {
    int32_t end = n;
    // Only a full group of eight is tested as a whole. A shorter tail sets end to n and is blended
    // pixel by pixel.
    if (j + 8 <= n) {
      uint64_t a8;
      memcpy(&a8, alpha + j, 8);
      if (a8 == 0) { j += 8; continue; }
      if (a8 == ~0ull) { memcpy(d + 3 * j, s + 3 * j, 24); j += 8; continue; }
      end = j + 8;
    }
    AlphaPixels24(s, d, alpha, j, end);
    j = end;
  }
}

// Weight 0 keeps the destination word and 255 takes the source word as they are.
template <typename P>
static void AlphaRow16(const uint8_t* s, uint8_t* d, const uint8_t* alpha, int32_t n) {
  int32_t j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i all = _mm_set1_epi16(255);
  for (; j + 8 <= n; j += 8) {
    uint64_t a8;
    memcpy(&a8, alpha + j, 8);
    if (a8 == 0) continue;
    if (a8 == ~0ull) { memcpy(d + 2 * j, s + 2 * j, 16); continue; }
    __m128i a16 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(alpha + j)), zero);
    __m128i full = _mm_cmpeq_epi16(a16, all), none = _mm_cmpeq_epi16(a16, zero);
    // The weights are doubled, with 255 raised to 256, as in the 32-bit path.
    __m128i w2 = _mm_slli_epi16(_mm_sub_epi16(a16, full), 1);
    __m128i sraw = _mm_loadu_si128((const __m128i*)(s + 2 * j));
    __m128i draw = _mm_loadu_si128((const __m128i*)(d + 2 * j));
    __m128i r = MoveWords8<P>(LoadWords8<P>(s + 2 * j), LoadWords8<P>(d + 2 * j), w2);
    r = P::swapped ? r : SwapBytes16(r);
    // Lanes with alpha 255 take the raw source word and lanes with alpha 0 the raw destination
    // word, so those pixels skip both the blend and the byte-order step.
    r = _mm_or_si128(_mm_and_si128(full, sraw), _mm_andnot_si128(full, r));
    r = _mm_or_si128(_mm_and_si128(none, draw), _mm_andnot_si128(none, r));
    _mm_storeu_si128((__m128i*)(d + 2 * j), r);
  }
#endif
  for (; j < n; j++) {
    uint32_t a = alpha[j];
    if (a == 0) continue;
    if (a == 255) { memcpy(d + 2 * j, s + 2 * j, 2); continue; }
    // The three 565 fields are blended separately with the plain alpha; 0 and 255 were already
    // handled above.
    uint32_t sv = P::Read565(s + 2 * j), dv = P::Read565(d + 2 * j);
    P::Write565(d + 2 * j, Pack565(MoveToward(Red565(dv), Red565(sv), a),
                                   MoveToward(Green565(dv), Green565(sv), a),
                                   MoveToward(Blue565(dv), Blue565(sv), a)));
  }
}

template <int BYTES, typename ROW>
static void AlphaRows(const zvAlphaBitMapJob* job, ROW row) {
  for (int32_t i = 0; i < job->height; i++) {
    // Offsets are computed in size_t so that a row index times the row length cannot overflow 32
    // bits on large bitmaps.
    const uint8_t* s = job->sourcePixels +
        ((size_t)(job->sourceY + i) * (size_t)job->sourceRowPixels + (size_t)job->sourceX) * BYTES;
    uint8_t* d = job->destPixels +
        ((size_t)(job->destY + i) * (size_t)job->destRowPixels + (size_t)job->destX) * BYTES;
    // The alpha plane holds one byte per pixel and is addressed with its own row length.
    const uint8_t* a = job->alpha + (size_t)(job->alphaY + i) * (size_t)job->alphaBytesPerRow + job->alphaX;
    row(s, d, a, job->width);
  }
}

void AlphaBitMapPixels32(const zvAlphaBitMapJob* job) {
  // The type of the lambda's argument serves as the layout P, so the channel offsets for this
  // format are fixed at compile time in the row routine.
  Dispatch32(job->format, [&](auto p) { AlphaRows<4>(job, AlphaRow32<decltype(p)>); });
}

void AlphaBitMapPixels24(const zvAlphaBitMapJob* job) { AlphaRows<3>(job, AlphaRow24); }

void AlphaBitMapPixels16(const zvAlphaBitMapJob* job) {
  Dispatch16(job->format, [&](auto p) { AlphaRows<2>(job, AlphaRow16<decltype(p)>); });
}

// Source and destination in different formats: through 8-bit channels.
static void AlphaPixelsMixed(const zvBitmap* src, zvBitmap* dst, const zvPlane* alpha, const zvBlitRect& r) {
  for (int32_t i = 0; i < r.h; i++) {
    // The alpha plane is read at the source's coordinates.
    const uint8_t* a = alpha->Planes[0] + (size_t)(r.sy + i) * (size_t)alpha->BytesPerRow + r.sx;
    for (int32_t j = 0; j < r.w; j++) {
      if (a[j] == 0) continue;
      uint8_t s[3], d[3];
      uint8_t* dp = BitmapPixel(dst, r.dx + j, r.dy + i);
      // Both pixels are converted to three 8-bit channels, blended with FullWeight and written
      // back in the destination's format.
      ReadPixelAny(BitmapPixel(src, r.sx + j, r.sy + i), src->Format, s);
      ReadPixelAny(dp, dst->Format, d);
      uint32_t w = FullWeight(a[j]);
      for (int k = 0; k < 3; k++) d[k] = (uint8_t)MoveToward(d[k], s[k], w);
      WritePixelAny(dp, dst->Format, d);
    }
  }
}

void BltAlphaBitMap(const zvBitmap* src, int32_t sx, int32_t sy, zvBitmap* dst, int32_t dx, int32_t dy,
                    int32_t width, int32_t height, const zvPlane* alpha) {
  if (!dst) {
    PrintNullDestination("ERROR! BLTALPHABITMAP() CALLED WITH DST=NULL!\n");
    return;
  }
  // A missing source or alpha plane, or an alpha plane that is not chunky, returns without a
  // message, unlike a missing destination.
  if (!src || !alpha || !alpha->Planes[0] || alpha->Kind != ZV_BITMAP_CHUNKY) return;
  zvLockedPixels sl(const_cast<zvBitmap*>(src)), dl(dst);
  // If either bitmap fails to lock, nothing is drawn.
  if (!sl.lockHandle || !dl.lockHandle) return;
  zvBlitRect r;
  // ClipBlit clips to the source and the destination. The alpha plane's size is then passed as a
  // further source bound, because the plane is read at the source coordinates.
  if (ClipBlit(sx, sy, sl.width, sl.height, dx, dy, dl.width, dl.height, width, height, &r) &&
      ClipBlitSource(&r, alpha->Width, alpha->Height)) {
    if (sl.format != dl.format) {
      AlphaPixelsMixed(src, dst, alpha, r);
    } else {
      // The alpha origin is the source origin. The format is the source's, which here equals the
      // destination's.
      zvAlphaBitMapJob job = {sl.base, r.sx, r.sy, r.sx, r.sy, sl.rowPixels, dl.base, r.dx, r.dy,
                              dl.rowPixels, r.w, r.h, alpha->Planes[0], alpha->BytesPerRow, sl.format};
      // The bytes per pixel pick the row routine; any other size draws nothing.
      switch (sl.bytesPerPixel) {
        case 3: AlphaBitMapPixels24(&job); break;
        case 4: AlphaBitMapPixels32(&job); break;
        case 2: AlphaBitMapPixels16(&job); break;
        default: break;
      }
    }
  }
}
