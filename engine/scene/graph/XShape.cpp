/*
 * Describes what a shape draws with: flags, shader, geometry, sort key and parameter blocks.
 * Loading fills these through the schema, after which Read checks the parameter blocks; the
 * destructor releases the shader and geometry.
 */
#include "engine/scene/graph/XShape.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Shader and geometry are held as plain XContainer pointers, so their expected classes are given
// here by name.
const XContainerRefInfo kShaderClass = {"XShader", {nullptr, nullptr}};
const XContainerRefInfo kGeometryClass = {"XGeometry", {nullptr, nullptr}};
const XContainerRefInfo kParameterClass = {"XParameterChunk", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XShape, XNode, .Schema = true, .Version = 3)

XShape::~XShape()
{
    // Only the raw pointers need releasing by hand; m_Parameters is a member object with its own
    // destruction.
    ZefReplaceRef(m_Shader, nullptr);
    ZefReplaceRef(m_Geometry, nullptr);
}

ZefResult XShape::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XShape, m_Flags, "Flags", XVT_Uint32), 0);
    cls->Add(ZEF_FIELD_EX(XShape, m_Shader, "Shader", XVT_Container, 0, &kShaderClass, nullptr));
    cls->Add(ZEF_FIELD_EX(XShape, m_Geometry, "Geometry", XVT_Container, 0, &kGeometryClass, nullptr));
    // SortKey and Parameters carry version metadata, for versions 2 and 3, in step with the class
    // version 3 declared above.
    cls->Add(ZEF_FIELD_EX(XShape, m_SortKey, "SortKey", XVT_Uint32, 0, nullptr, XSceneMetadata::kFromVersion2), 0);
    cls->AddMField(XFieldDescriptor{"Parameters", ZefFieldWord(ZEF_FIELD_OFFSET(XShape, m_Parameters), kFieldArray),
                                    &XVT_Container, &kParameterClass, XSceneMetadata::kFromVersion3});
    return cls->FinishSchema();
}

ZefResult XShape::Read(XObjectInputStream* stream)
{
    ZefResult result = XNode::Read(stream);
    if (ZefFailed(result))
        return result;
    if (ZefFailed(ZefCheckReferenceArray(m_Parameters, XParameterChunk::sClass, "Parameters")))
        result = E_NOINTERFACE;
    return result;
}
