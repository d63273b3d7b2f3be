/*
 * Turns mouse movement and button events into state and callback records, and drops the rest.
 */
#include "engine/kernel/input/XMouseDeviceDx.h"

#include "engine/platform/input/PlatInputEvent.h"

bool XMouseDeviceDx::ApplyEvent(const PlatInputEvent& in, XInputEvent& out)
{
    if (in.objectKind == PlatObjectKind::MouseAxis && in.objectCode < 3) {
        // The newest movement replaces the last: events of 3 and 4 leave 4, not 7.
        m_State.MouseAxes[in.objectCode] = in.data;
        out.ObjectKind = kInputObjectMouseAxis;
        out.ObjectCode = in.objectCode;
        out.Data = in.data;
        return true;
    }
    if (in.objectKind == PlatObjectKind::Button && in.objectCode < kInputMouseButtonCount) {
        ApplyButton(in, out);
        return true;
    }
    return false;
}

ZEF_IMPLEMENT_CLASS(XMouseDeviceDx, XInputDeviceDx)
