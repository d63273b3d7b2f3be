/*
 * Walks a scene and records each geometry it reaches under a shape into an OpenGL display list.
 * Core nodes pass the traversal to their group, CompileShape dispatches the shape's geometry, and
 * CompileGeometry lets the draw action draw it while a list is open. The draw action has to be set
 * and PreApply has to have fetched the resource manager before a geometry arrives, or compiling
 * fails. The manager's record of a geometry is what prevents a second list.
 */
#include "engine/render/draw/XOglCompileAction.h"

#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/gl/XOglApi.h"
#include "engine/render/gl/XOglApiResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/geometry/XGeometry.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"

ZEF_IMPLEMENT_CLASS(XOglCompileAction, XAction)

namespace {
// Maps a container class to its handler, and the null row ends the table. Skin shapes and sprite
// sets are given the default handler, so neither leads to CompileShape or CompileGeometry from
// here.
const XActionMethodRow kCompileRows[] = {
    {&XCore::kClassGuid, &XAction::TraverseCurrentGroup, kActionModeExact, 0},
    {&XShape::kClassGuid, &XOglCompileAction::CompileShape, kActionModeExact, 0},
    {&XSkinShape::kClassGuid, &XActionDefaultHandler, kActionModeExact, 0},
    {&XGeometry::kClassGuid, &XOglCompileAction::CompileGeometry, kActionModeExact, 0},
    {&XSpriteSet::kClassGuid, &XActionDefaultHandler, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_METHODS(XOglCompileAction, kCompileRows)

XOglCompileAction::XOglCompileAction() = default;

XOglCompileAction::~XOglCompileAction()
{
    // The target is a raw pointer whose reference is counted by hand: SetTarget takes it and this
    // gives it back.
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XOglCompileAction::PreApply(XContainer*)
{
    m_apiResources = XOglApiResourceManager::Get();
    return S_OK;
}

ZefResult XOglCompileAction::SetTarget(XUnknown* target)
{
    // The new target is referenced before the old one is released, so setting the same object
    // again cannot drop its last reference in between.
    if (target != nullptr)
        target->AddRef();
    if (m_target != nullptr)
        m_target->Release();
    m_target = target;
    return S_OK;
}

XUnknown* XOglCompileAction::GetTarget()
{
    return m_target;
}

ZefResult XOglCompileAction::SetCompileShapes(uint8_t on)
{
    m_compileShapes = on;
    return S_OK;
}

uint8_t XOglCompileAction::GetCompileShapes()
{
    return m_compileShapes;
}

ZefResult XOglCompileAction::SetOption(uint8_t option)
{
    m_option = option;
    return S_OK;
}

uint8_t XOglCompileAction::GetOption()
{
    return m_option;
}

ZefResult XOglCompileAction::SetDrawAction(XOglDrawAction* drawAction)
{
    m_drawAction = drawAction;
    return S_OK;
}

XOglDrawAction* XOglCompileAction::GetDrawAction()
{
    return m_drawAction.Get();
}

ZefResult XOglCompileAction::CompileShape(XAction* action, XContainer* container)
{
    auto* self = static_cast<XOglCompileAction*>(action);
    auto* shape = static_cast<XShape*>(container);
    // A shape without geometry, or shape compiling switched off, counts as success, so no error
    // goes back to the caller.
    if (!self->m_compileShapes || shape->m_Geometry == nullptr)
        return S_OK;
    return self->Dispatch(shape->m_Geometry);
}

ZefResult XOglCompileAction::CompileGeometry(XAction* action, XContainer* container)
{
    auto* self = static_cast<XOglCompileAction*>(action);
    auto* geometry = static_cast<XGeometry*>(container);
    if (self->m_apiResources == nullptr || !self->m_drawAction)
        return E_FAIL;
    // Every geometry is compiled once.
    if (self->m_apiResources->GetHandleName(geometry) != 0)
        return S_OK;
    const XOglApi& gl = ZefOgl();
    const GLuint list = gl.GenLists(1);
    if (list == 0) {
        ZefReportError("glGenLists() failed!\r\n");
        return E_FAIL;
    }
    // GL_COMPILE stores the commands without executing them, so nothing appears on the screen
    // here. The list is closed before the result is looked at, because a failed draw must not
    // leave later GL commands being recorded into it.
    gl.NewList(list, GL_COMPILE);
    const ZefResult drawn = self->m_drawAction->Apply(geometry);
    gl.EndList();
    // A geometry that cannot be drawn gets no half-made list: it is compiled again next time.
    if (ZefFailed(drawn)) {
        gl.DeleteLists(list, 1);
        return drawn;
    }
    (void)self->m_apiResources->AddDisplayListHandle(geometry, list); // cannot fail for a container
    // Set only after the drawing has succeeded, so during the recording above the geometry does
    // not yet name the list being built.
    geometry->m_DisplayList = list;
    return S_OK;
}
