/*
 * Turns a controller's button, axis and hat events into state and callback records. Codes outside
 * the state arrays and other event kinds return false, so Poll drops them without a callback.
 */
#include "engine/kernel/input/XJoystickDeviceDx.h"

#include "engine/platform/input/PlatInputConvert.h"
#include "engine/platform/input/PlatInputEvent.h"

bool XJoystickDeviceDx::ApplyEvent(const PlatInputEvent& in, XInputEvent& out)
{
    out.ObjectCode = in.objectCode;
    switch (in.objectKind) {
    case PlatObjectKind::Button: {
        if (in.objectCode >= kInputJoystickButtonCount)
            return false;
        ApplyButton(in, out);
        return true;
    }
    case PlatObjectKind::JoystickAxis: {
        if (in.objectCode >= kInputJoystickAxisCount)
            return false;
        // The raw value is scaled with the range that Create stored, so state and record hold the
        // same normalised number.
        const float value = PlatNormaliseAxis(in.data, m_State.AxisMin[in.objectCode], m_State.AxisMax[in.objectCode]);
        m_State.Axes[in.objectCode] = value;
        out.ObjectKind = kInputObjectJoystickAxis;
        out.Value = value;
        return true;
    }
    case PlatObjectKind::Pov: {
        if (in.objectCode >= kInputJoystickPovCount)
            return false;
        // The state and the record both get the converted angle, not the source's raw value.
        const float value = PlatPovToRadians(uint32_t(in.data));
        m_State.Povs[in.objectCode] = value;
        out.ObjectKind = kInputObjectPov;
        out.Value = value;
        return true;
    }
    default:
        return false;
    }
}

ZEF_IMPLEMENT_CLASS(XJoystickDeviceDx, XInputDeviceDx)
