#pragma once
// The keyboard and the mouse of a match without a display: present, so the game's input service
// finds the devices a player's machine has, but never pressed or moved. The match's input comes
// from its recording through the replay store, not from devices.
#include "engine/platform/input/PlatInputSource.h"

class MatchQuietInputSource final : public PlatInputSource
{
public:
    uint32_t GetDeviceCount() const override { return 2; }
    bool IsAttached(uint32_t device) const override { return device < 2; }
    bool GetDeviceInfo(uint32_t device, PlatDeviceInfo& info) const override;
    bool GetDeviceState(uint32_t device, PlatDeviceState& state) const override;
    PlatReadStatus ReadEvents(uint32_t device, PlatInputEvent* events, size_t capacity, size_t& count) override;
    uint32_t GetHotplugSerial() const override { return 0; }
    bool GetObjectName(uint32_t device, PlatObjectKind kind, uint32_t index, std::string& name) const override;
};
