#pragma once
#include "engine/sound/dsp/PanPositioner.h"

// Pan weights 0.5 -+ 0.5 sin(azimuth) (and front/back 0.5 +- 0.5 cos on four channels).
class GainPanPositioner : public PanPositioner
{
public:
    explicit GainPanPositioner(int channels) : PanPositioner(channels, 0.5f, 0.5f, false) {}
};
