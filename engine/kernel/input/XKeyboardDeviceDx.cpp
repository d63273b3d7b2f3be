#include "engine/kernel/input/XKeyboardDeviceDx.h"

#include "engine/platform/input/PlatInputEvent.h"

bool XKeyboardDeviceDx::ApplyEvent(const PlatInputEvent& in, XInputEvent& out)
{
    if (in.objectKind != PlatObjectKind::Button || in.objectCode >= kInputKeyCount)
        return false;
    ApplyButton(in, out);
    return true;
}

ZEF_IMPLEMENT_CLASS(XKeyboardDeviceDx, "XKeyboardDeviceDx", "{d2ece927-cdb0-4455-a5ce-f690fac9f453}",
                    &XInputDeviceDx::sClass, kZefKindGeneric, nullptr)
