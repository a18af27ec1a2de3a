/*
 * Supplies the program's snowfall with values straight from the C library's rand().
 */
#include "snow/snow_random.h"

#include <cstdlib>

// Values run from 0 to RAND_MAX; callers narrow them with %.
int SnowRand() { return std::rand(); }
