// The 48-bit generator behind Rnd and RndF: the drand48 rule of the POSIX
// family, x' = (a * x + c) mod 2^48 with a = 0x5DEECE66D and c = 0xB, kept in
// 16-bit words. The os4 flavour runs it on its own state; the morphos flavour
// takes the C runtime's srand48/drand48. Both give the same sequence for the
// same seed.
#pragma once

#include <cstdint>

struct zvRandom48 {
  uint16_t x[3];  // state: low, middle, high word
  uint16_t a[3];  // multiplier: low, middle, high word
  uint16_t c;     // addend
};

// As srand48(seed): x = seed << 16 | 0x330E, the standard multiplier and addend.
void SeedRandom48State(zvRandom48* r, uint32_t seed);
// One step of the rule; the new state as a fraction in [0, 1).
double NextRandom48State(zvRandom48* r);

// The generator of the running flavour.
void SeedRandom48(uint32_t seed);
double NextRandom48();
