#pragma once
#include "engine/sound/dsp/PanPositioner.h"

// Pan weights 0.6 -+ 0.4 sin(azimuth), plus each ear's arrival delay from the stereo direction set.
class DelayPanPositioner : public PanPositioner
{
public:
    explicit DelayPanPositioner(int channels) : PanPositioner(channels, 0.6f, 0.4f, true) {}
};
