#pragma once
// The snowfall's one random source: the C library's rand(), seeded once by
// CSnowWindow::Create with srand(). Every draw of the snowfall goes through
// SnowRand(), which snow_random.cpp defines as plain rand().
//
// It is a link-time seam: a test program that defines its own SnowRand() gets
// its definition instead of the library's (the linker then never pulls
// snow_random.cpp out of the archive), and can script every value. The
// program itself pays nothing for this.

int SnowRand();
