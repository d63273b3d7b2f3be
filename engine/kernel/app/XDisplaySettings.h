#pragma once
// The display that the application asks the render manager for.
#include <cstdint>

struct XDisplaySettings
{
    uint32_t Width = 800;
    uint32_t Height = 600;
    uint32_t MinRefresh = 60;
    uint32_t MaxRefresh = 60;
    uint32_t MinDepth = 24;
    uint32_t MaxDepth = 32;
    uint8_t FullScreen = 0;
    uint8_t WindowOption = 0;
};
