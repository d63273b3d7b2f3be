#pragma once
// One game controller (device numbers 2 and up): 32 buttons, 8 absolute axes normalised to
// [-1, 1] over the device's range, and 4 POV hats in radians (-1 centred).
#include "engine/kernel/input/XInputDeviceDx.h"

class XJoystickDeviceDx : public XInputDeviceDx
{
    ZEF_DECLARE_CLASS(XJoystickDeviceDx, XInputDeviceDx, "{80699025-5511-4bbd-bedd-911ef09a1a33}")
public:
    uint32_t GetDeviceType() override { return kInputDeviceJoystick; }

protected:
    const char* GetKindName() const override { return "joystick"; }
    bool ApplyEvent(const PlatInputEvent& in, XInputEvent& out) override;
};
