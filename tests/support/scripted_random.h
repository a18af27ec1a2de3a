#pragma once
// The tests' and benchmarks' own SnowRand(): it takes the place of the C
// library's rand() for the snowfall (see src/snow/snow_random.h). Values
// queued with Script() come first, in order; after them a fixed pseudo-random
// sequence follows, the same in every run that starts from the same seed.
#include <initializer_list>

namespace scripted_random {

// Empties the queue, starts the fixed sequence again from `seed` and clears
// the draw count.
void Reset(unsigned seed = 1);
void Script(std::initializer_list<int> values);
// Draws made since the last Reset().
int Draws();

}  // namespace scripted_random
