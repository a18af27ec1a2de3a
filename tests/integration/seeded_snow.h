#pragma once
// The integration tests' snowfall draws from a generator with a fixed seed
// instead of the C library's rand() (see src/snow/snow_random.h), so that
// every run of the program shows the same flakes.
void RestartSnow();
