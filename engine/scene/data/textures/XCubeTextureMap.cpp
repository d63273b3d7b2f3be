/*
 * Describes the blend mode and the six face images of a cube map, and gives up the faces when the
 * map is destroyed.
 */
#include "engine/scene/data/textures/XCubeTextureMap.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kRightRef = {"XImage", {nullptr, nullptr}};
const XContainerRefInfo kLeftRef = {"XImage", {nullptr, nullptr}};
const XContainerRefInfo kTopRef = {"XImage", {nullptr, nullptr}};
const XContainerRefInfo kBottomRef = {"XImage", {nullptr, nullptr}};
const XContainerRefInfo kFrontRef = {"XImage", {nullptr, nullptr}};
const XContainerRefInfo kBackRef = {"XImage", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XCubeTextureMap, XTextureStage, .Schema = true)

XCubeTextureMap::~XCubeTextureMap()
{
    // The faces are raw pointers that release nothing by themselves, so each one is replaced by
    // null through the helper its setter uses. A further reference field would need its own line
    // here.
    ZefReplaceRef(m_Right, nullptr);
    ZefReplaceRef(m_Left, nullptr);
    ZefReplaceRef(m_Top, nullptr);
    ZefReplaceRef(m_Bottom, nullptr);
    ZefReplaceRef(m_Front, nullptr);
    ZefReplaceRef(m_Back, nullptr);
}

ZefResult XCubeTextureMap::Schema(XContainerClass* cls)
{
    // The value passed last is also the member's initial value in the header, so change the two
    // together. The faces pass none and start null.
    cls->Add(ZEF_FIELD_EX(XCubeTextureMap, m_Blend, "Blend", XVT_Enum, 0, &kOglBlendEnum, nullptr), kOglBlendModulate);
    cls->Add(ZEF_FIELD_EX(XCubeTextureMap, m_Right, "Right", XVT_Container, 0, &kRightRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XCubeTextureMap, m_Left, "Left", XVT_Container, 0, &kLeftRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XCubeTextureMap, m_Top, "Top", XVT_Container, 0, &kTopRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XCubeTextureMap, m_Bottom, "Bottom", XVT_Container, 0, &kBottomRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XCubeTextureMap, m_Front, "Front", XVT_Container, 0, &kFrontRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XCubeTextureMap, m_Back, "Back", XVT_Container, 0, &kBackRef, nullptr));
    return cls->FinishSchema();
}
