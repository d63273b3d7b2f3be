/*
 * Supplies the neutral answers of a device that does nothing: operations fail with E_NOTIMPL,
 * queries report an absent device and setters ignore their values. A derived device that overrides
 * only some methods inherits these for the rest.
 */
#include "engine/kernel/input/XInputDevice.h"

ZefResult XInputDevice::Poll()
{
    return E_NOTIMPL;
}
ZefResult XInputDevice::RegisterObjectCallback(XInputEventCallback, void*, const XInputEvent&)
{
    return E_NOTIMPL;
}
ZefResult XInputDevice::UnregisterObjectCallback(XInputEventCallback, void*, const XInputEvent&)
{
    return E_NOTIMPL;
}
ZefResult XInputDevice::AddEventCallback(XInputEventCallback, void*)
{
    return E_NOTIMPL;
}
ZefResult XInputDevice::RemoveEventCallback(XInputEventCallback, void*)
{
    return E_NOTIMPL;
}
const XInputDeviceState* XInputDevice::GetState()
{
    // Callers must check for null before reading the state.
    return nullptr;
}
uint32_t XInputDevice::GetDeviceType()
{
    // Matches none of the three real device types.
    return kInputDeviceAny;
}
bool XInputDevice::IsAttached()
{
    return false;
}
ZefResult XInputDevice::GetObjectName(uint32_t, uint32_t, XString&)
{
    return E_NOTIMPL;
}
ZefResult XInputDevice::GetName(XString&)
{
    return E_NOTIMPL;
}
void XInputDevice::SetDeviceValue(int32_t) {}
int32_t XInputDevice::GetDeviceValue()
{
    return 0;
}
void XInputDevice::SetDeviceValueAndPlayer(int32_t, int32_t) {}
void XInputDevice::SetPlayer(int32_t) {}
int32_t XInputDevice::GetPlayer()
{
    // -1 marks a free slot, in step with HasNoPlayer and HasPlayer below; a class that stores a
    // player must override all three together.
    return -1;
}
void XInputDevice::SetPlayerPending() {}
void XInputDevice::ClearPlayer() {}
bool XInputDevice::HasNoPlayer()
{
    return true;
}
bool XInputDevice::HasPlayer()
{
    return false;
}
ZefResult XInputDevice::Create(PlatInputSource*, uint32_t)
{
    return E_NOTIMPL;
}

ZEF_IMPLEMENT_CLASS(XInputDevice, ZefNoParent)
