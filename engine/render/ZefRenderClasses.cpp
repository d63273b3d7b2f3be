#include "engine/render/ZefRenderClasses.h"

#include "engine/render/XOpenGLRenderManager.h"
#include "engine/scene/display/XCamera.h"

ZefResult ZefRenderRegisterClasses()
{
    // Reading the class objects keeps them (and their pending-list links) in the program; the
    // render manager makes the shell's cameras by class GUID as well.
    const bool present = XOpenGLRenderManager::sClass.GetGuid() && XCamera::sClass.GetGuid();
    return present ? S_OK : E_FAIL;
}
