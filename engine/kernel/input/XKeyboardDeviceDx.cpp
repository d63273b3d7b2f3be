/*
 * Stores key presses as button state and passes typed characters on without storing them.
 */
#include "engine/kernel/input/XKeyboardDeviceDx.h"

#include "engine/platform/input/PlatInputEvent.h"

bool XKeyboardDeviceDx::ApplyEvent(const PlatInputEvent& in, XInputEvent& out)
{
    if (in.objectKind == PlatObjectKind::Character) {
        out.ObjectKind = kInputObjectCharacter;
        // Characters share code 0, so an object callback must register index 0 to receive them.
        out.ObjectCode = 0;
        out.Data = in.data;
        return true;
    }
    if (in.objectKind != PlatObjectKind::Button || in.objectCode >= kInputKeyCount)
        return false;
    ApplyButton(in, out);
    return true;
}

ZEF_IMPLEMENT_CLASS(XKeyboardDeviceDx, XInputDeviceDx)
