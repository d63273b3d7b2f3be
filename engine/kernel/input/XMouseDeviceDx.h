#pragma once
// The system mouse (device number 1): relative x, y and wheel and eight buttons.
#include "engine/kernel/input/XInputDeviceDx.h"

class XMouseDeviceDx : public XInputDeviceDx
{
    ZEF_DECLARE_CLASS(XMouseDeviceDx, XInputDeviceDx, "{1cfdd8e2-80c8-429f-9bcd-bdfc66c71c99}")
public:
    uint32_t GetDeviceType() override { return kInputDeviceMouse; }

protected:
    const char* GetKindName() const override { return "mouse"; }
    bool ApplyEvent(const PlatInputEvent& in, XInputEvent& out) override;
};
