#pragma once
// The unit tests' own SnowRand(): it replaces the C library's rand() for the
// snowfall (see src/snow/snow_random.h). Values queued with Script() come
// first, in order; after them a fixed pseudo-random sequence follows, the
// same in every run.
#include <initializer_list>

namespace scripted_random {

// Empties the queue, restarts the fixed sequence and the draw count.
void Reset();
void Script(std::initializer_list<int> values);
// Draws made since the last Reset().
int Draws();

}  // namespace scripted_random
