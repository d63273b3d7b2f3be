/*
 * Answers each manager operation with a neutral result: E_NOTIMPL, a null pointer or -1. It keeps
 * no state and polls nothing, so a working manager has to override these methods.
 */
#include "engine/kernel/input/XInputDeviceManager.h"

ZefResult XInputDeviceManager::Update()
{
    return E_NOTIMPL;
}
ZefResult XInputDeviceManager::Initialise(uint32_t)
{
    return E_NOTIMPL;
}
XInputDevice* const* XInputDeviceManager::GetDevices(uint32_t* count)
{
    // The count is zeroed so a caller that loops over the list never touches the null pointer.
    if (count)
        *count = 0;
    return nullptr;
}
ZefResult XInputDeviceManager::RegisterObjectCallback(XInputEventCallback, void*, const XInputEvent&)
{
    return E_NOTIMPL;
}
ZefResult XInputDeviceManager::UnregisterObjectCallback(XInputEventCallback, void*, const XInputEvent&)
{
    return E_NOTIMPL;
}
ZefResult XInputDeviceManager::SetCallback(XInputEventCallback, void*, uint32_t)
{
    return E_NOTIMPL;
}
ZefResult XInputDeviceManager::RemoveCallback(XInputEventCallback, void*, uint32_t)
{
    return E_NOTIMPL;
}
const XInputDeviceState* XInputDeviceManager::GetDeviceState(uint32_t, uint32_t)
{
    return nullptr;
}
ZefResult XInputDeviceManager::GetObjectName(uint32_t, uint32_t, uint32_t, uint32_t, XString&)
{
    return E_NOTIMPL;
}
ZefResult XInputDeviceManager::GetInstanceName(uint32_t, uint32_t, XString&)
{
    return E_NOTIMPL;
}
XInputDevice* XInputDeviceManager::GetDevice(uint32_t)
{
    return nullptr;
}
// With no players the count is 0, and the count minus one gives -1.
int32_t XInputDeviceManager::GetHighestPlayer()
{
    return -1;
}

ZEF_IMPLEMENT_CLASS(XInputDeviceManager, ZefNoParent)
