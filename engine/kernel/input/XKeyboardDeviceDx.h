#pragma once
// The system keyboard (device number 0): 256 keys indexed by the engine's key code.
#include "engine/kernel/input/XInputDeviceDx.h"

class XKeyboardDeviceDx : public XInputDeviceDx
{
    ZEF_DECLARE_CLASS(XKeyboardDeviceDx, XInputDeviceDx, "{d2ece927-cdb0-4455-a5ce-f690fac9f453}")
public:
    uint32_t GetDeviceType() override { return kInputDeviceKeyboard; }

protected:
    const char* GetKindName() const override { return "keyboard"; }
    bool ApplyEvent(const PlatInputEvent& in, XInputEvent& out) override;
};
