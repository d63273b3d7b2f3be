#include "engine/scene/data/vertex/XMultiIndexSet.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kPositionIndicesRef = {"XIndexArray", {nullptr, nullptr}};
const XContainerRefInfo kNormalIndicesRef = {"XIndexArray", {nullptr, nullptr}};
const XContainerRefInfo kColorIndicesRef = {"XIndexArray", {nullptr, nullptr}};
const XContainerRefInfo kTexCoordIndicesRef = {"XIndexArray", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiIndexSet, XIndexArray, .Initialise = &XMultiIndexSet::Schema)

XMultiIndexSet::~XMultiIndexSet()
{
    ZefReplaceRef(m_PositionIndices, nullptr);
    ZefReplaceRef(m_NormalIndices, nullptr);
    ZefReplaceRef(m_ColorIndices, nullptr);
    ZefReplaceRef(m_TexCoordIndices, nullptr);
}

ZefResult XMultiIndexSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddContainerField(ZEF_FIELD_EX(XMultiIndexSet, m_PositionIndices, "PositionIndices", XVT_Container, 0,
                                        &kPositionIndicesRef, nullptr));
    cls->AddContainerField(
        ZEF_FIELD_EX(XMultiIndexSet, m_NormalIndices, "NormalIndices", XVT_Container, 0, &kNormalIndicesRef, nullptr));
    cls->AddContainerField(
        ZEF_FIELD_EX(XMultiIndexSet, m_ColorIndices, "ColorIndices", XVT_Container, 0, &kColorIndicesRef, nullptr));
    cls->AddContainerField(ZEF_FIELD_EX(XMultiIndexSet, m_TexCoordIndices, "TexCoordIndices", XVT_Container, 0,
                                        &kTexCoordIndicesRef, nullptr));
    return cls->FinishSchema();
}
