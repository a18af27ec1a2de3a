#pragma once
// Starts the recorder's snowfall generator again from its fixed seed.
void RestartSnowSeed();
