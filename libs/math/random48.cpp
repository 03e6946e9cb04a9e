// The 48-bit generator of Rnd and RndF.
#include "libs/math/random48.h"

#include <cstdlib>

#include "zv_flavour.h"

void SeedRandom48State(zvRandom48* r, uint32_t seed) {
  r->x[0] = 0x330E;
  r->x[1] = uint16_t(seed & 0xFFFF);
  r->x[2] = uint16_t(seed >> 16);
  r->a[0] = 0xE66D;
  r->a[1] = 0xDEEC;
  r->a[2] = 0x0005;
  r->c = 0x000B;
}

// The step on 16-bit words, old words on the right-hand side, each word's
// carry going into the next one.
double NextRandom48State(zvRandom48* r) {
  uint32_t x0 = r->x[0], x1 = r->x[1], x2 = r->x[2];
  uint32_t a0 = r->a[0], a1 = r->a[1], a2 = r->a[2];
  uint32_t sum = a0 * x0 + r->c;
  r->x[0] = uint16_t(sum);
  uint64_t wide = uint64_t(sum >> 16) + uint64_t(a0) * x1 + uint64_t(a1) * x0;
  r->x[1] = uint16_t(wide);
  wide = (wide >> 16) + uint64_t(a0) * x2 + uint64_t(a1) * x1 + uint64_t(a2) * x0;
  r->x[2] = uint16_t(wide);
  return r->x[0] * 0x1p-48 + r->x[1] * 0x1p-32 + r->x[2] * 0x1p-16;
}

#if defined(ZV_FLAVOUR_MORPHOS)

void SeedRandom48(uint32_t seed) { srand48(long(seed)); }
double NextRandom48() { return drand48(); }

#else

static zvRandom48 Generator = {{0x330E, 0, 0}, {0xE66D, 0xDEEC, 0x0005}, 0x000B};

void SeedRandom48(uint32_t seed) { SeedRandom48State(&Generator, seed); }
double NextRandom48() { return NextRandom48State(&Generator); }

#endif
