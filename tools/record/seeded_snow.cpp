// The recorder's snowfall draws from a generator with a fixed seed, so that
// every recording of the same length is the same. This is the recorder's
// SnowRand(); the program's own, which calls rand(), is not linked here.
#include "seeded_snow.h"

#include <random>

#include "snow/snow_random.h"

namespace {
constexpr unsigned kSeed = 20261215;
std::minstd_rand g_generator(kSeed);
}  // namespace

void RestartSnowSeed() { g_generator.seed(kSeed); }

int SnowRand() { return static_cast<int>(g_generator() & 0x7FFF); }  // the 15 bits that rand() promises
