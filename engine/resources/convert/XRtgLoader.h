#pragma once
// XRtgLoader: reads an RTG text model (a header of flags, a material list, a node hierarchy with
// per-node transform keys, and one object section per mesh node) into a scene graph: XGroup
// nodes named after the hierarchy with XTransform or XPivotTransform cores, and under each object
// node one XShape per mesh the mesh builder makes, with an XSimpleShader from the object's
// material. The result is an XGraphSet holding the root under the name "geometry".
//
// The reader trusts nothing in the file: every count, index and list length is checked against
// what was declared, lines are at most 255 bytes, and a file it refuses gives E_FAIL with one log
// line naming the line number, and no graph. Created by class GUID by the model converters.
#include "engine/runtime/object/ZefClass.h"

class XGraphSet;
class XStream;

// Graph-set entry type of a geometry graph.
constexpr ZefGuid kGeometryGraphType = ZefMakeGuid("{E4DBE66A-86FA-456B-A73F-F9130E12DFEB}");

class XRtgLoader : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XRtgLoader, ZefNoParent, "{B4789C3F-77A9-4625-A5A1-ABC316196462}")
    ZEF_DECLARE_INTERFACES()

public:
    // Limits on what a file may declare.
    static constexpr uint32_t kMaxLineBytes = 255;
    static constexpr uint32_t kMaxMaterials = 4096;
    static constexpr uint32_t kMaxElements = 1u << 20; // vertices, normals, texture coordinates, colours
    static constexpr uint32_t kMaxPolygonCorners = 128;
    static constexpr uint32_t kMaxDepth = 256;
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;

    // A parse error: where and why. Thrown inside the reader only; Load reports it.
    struct RTGException
    {
        const char* File;
        int32_t Line;
        const char* Message;
        char Text[128];
    };

    // S_OK and a new graph set (one reference for the caller) in *out; E_FAIL, one log line and
    // null for a file the reader refuses.
    virtual ZefResult Load(XStream* stream, XGraphSet** out);
    // Keep a texture's folders (off: only the part after the last "/" or "\").
    virtual ZefResult SetKeepTexturePaths(bool keep);
    // Use the images the resource manager loads (off: textures are named placeholders).
    virtual ZefResult SetUseLoadedTextures(bool use);

    // Header flags of the last load.
    enum HeaderFlag : uint32_t
    {
        kVertNorms,
        kVertColors,
        kTexCoords,
        kPolyNorms,
        kHierarchy,
        kLocal,
        kShowIndexCounters,
        kMaterials,
        kAnimation,
        kAllNodes,
        kDecomp,
        kDegrees,
        kHeaderFlagCount
    };
    bool GetHeaderFlag(uint32_t flag) const { return flag < kHeaderFlagCount && m_HeaderFlags[flag]; }

    XRtgLoader() = default;

private:
    friend class RtgParser;

    bool m_LoadTextures = true;
    bool m_VertexNormals = true;
    bool m_VertexColours = true;
    bool m_KeepTexturePaths = false;
    bool m_UseLoadedTextures = false;
    bool m_HeaderFlags[kHeaderFlagCount] = {};
    uint32_t m_ObjectCount = 0;
};
