/*
 * Presents two idle devices, index 0 as the keyboard and index 1 as the mouse, and refuses higher
 * indexes.
 */
#include "tools/brantlematch/MatchQuietInputSource.h"

bool MatchQuietInputSource::GetDeviceInfo(uint32_t device, PlatDeviceInfo& info) const
{
    if (device >= 2)
        return false;
    info = PlatDeviceInfo();
    info.type = device == 0 ? PlatDeviceType::Keyboard : PlatDeviceType::Mouse;
    info.deviceNumber = device;
    info.name = device == 0 ? "Match keyboard" : "Match mouse";
    return true;
}

bool MatchQuietInputSource::GetDeviceState(uint32_t device, PlatDeviceState& state) const
{
    if (device >= 2)
        return false;
    // Resetting the whole state clears whatever the caller's structure held before.
    state = PlatDeviceState(); // nothing held, nothing moved
    return true;
}

PlatReadStatus MatchQuietInputSource::ReadEvents(uint32_t device, PlatInputEvent*, size_t, size_t& count)
{
    // Set for an unknown device as well, so the caller never reads a stale count.
    count = 0;
    return device < 2 ? PlatReadStatus::Ok : PlatReadStatus::NoDevice;
}

bool MatchQuietInputSource::GetObjectName(uint32_t, PlatObjectKind, uint32_t, std::string&) const
{
    return false; // no key or axis of these devices is ever named to the player
}
