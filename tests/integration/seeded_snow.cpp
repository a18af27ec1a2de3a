/*
 * Holds one minstd_rand at a fixed seed: RestartSnow rewinds it, and SnowRand keeps 15 bits per
 * draw.
 */
#include "seeded_snow.h"

#include <random>

#include "snow/snow_random.h"

namespace {
constexpr unsigned kSeed = 4242;
std::minstd_rand g_generator(kSeed);
}  // namespace

void RestartSnow() { g_generator.seed(kSeed); }

int SnowRand() { return static_cast<int>(g_generator() & 0x7FFF); }  // 15 bits, as rand() promises
