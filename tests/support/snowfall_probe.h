#pragma once
// The snowfall alone: a SnowWindowProbe whose Draw composes nothing and only
// counts the render requests.
#include "snow_window_probe.h"

class SnowfallProbe : public SnowWindowProbe {
public:
    using SnowWindowProbe::SnowWindowProbe;

    int nRenders = 0;

protected:
    void Draw(Gdiplus::Graphics&) override { nRenders++; }
};
