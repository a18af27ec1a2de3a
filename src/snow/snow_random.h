#pragma once
// The snowfall's one random source: the C library's rand(), seeded once by
// CSnowWindow::Create with srand(). Every draw of the snowfall goes through
// SnowRand().
//
// It is a link-time seam. The program links snow_random.cpp, which defines it
// as plain rand(); tests and the demo recorder link their own definition
// instead, and can script or seed every value. snow_random.cpp is kept out of
// the tivorel_system archive (see src/CMakeLists.txt), so each program has
// exactly one definition and a missing one fails the link. The program itself
// pays nothing for this.

int SnowRand();
