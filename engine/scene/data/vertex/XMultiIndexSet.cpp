/*
 * Registers a container that refers to four other index containers, one per vertex attribute. The
 * header's setters fill the references, the schema publishes them, and the destructor drops them.
 */
#include "engine/scene/data/vertex/XMultiIndexSet.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Naming the root class XIndexArray, rather than one index width, lets an attribute use XIndexSet
// or XIndexSet8 alike.
const XContainerRefInfo kPositionIndicesRef = {"XIndexArray", {nullptr, nullptr}};
const XContainerRefInfo kNormalIndicesRef = {"XIndexArray", {nullptr, nullptr}};
const XContainerRefInfo kColorIndicesRef = {"XIndexArray", {nullptr, nullptr}};
const XContainerRefInfo kTexCoordIndicesRef = {"XIndexArray", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XMultiIndexSet, XIndexArray, .Schema = true)

XMultiIndexSet::~XMultiIndexSet()
{
    // Replacing with null gives up the held reference; a further attribute pointer would need its
    // own line here.
    ZefReplaceRef(m_PositionIndices, nullptr);
    ZefReplaceRef(m_NormalIndices, nullptr);
    ZefReplaceRef(m_ColorIndices, nullptr);
    ZefReplaceRef(m_TexCoordIndices, nullptr);
}

ZefResult XMultiIndexSet::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XMultiIndexSet, m_PositionIndices, "PositionIndices", XVT_Container, 0, &kPositionIndicesRef,
                          nullptr));
    cls->Add(
        ZEF_FIELD_EX(XMultiIndexSet, m_NormalIndices, "NormalIndices", XVT_Container, 0, &kNormalIndicesRef, nullptr));
    cls->Add(
        ZEF_FIELD_EX(XMultiIndexSet, m_ColorIndices, "ColorIndices", XVT_Container, 0, &kColorIndicesRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XMultiIndexSet, m_TexCoordIndices, "TexCoordIndices", XVT_Container, 0, &kTexCoordIndicesRef,
                          nullptr));
    return cls->FinishSchema();
}
