#pragma once
// XMeshResource: what a mesh instance asks of its resource: the loaded graph set, the prepared
// geometry graph it shows, the clip library, the animation info and the mesh flags.
#include "engine/runtime/base/XUnknown.h"

#include <cstdint>

class XAnimClipLibrary;
class XAnimInfo;
class XExpandedAnimInfo;
class XGraphSet;
class XNode;

class XMeshResource : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{dec0b618-81f0-4d63-b09b-be4f6ca36882}");

    // Mesh flags, as the registration rows give them.
    static constexpr uint16_t kFlagInstanceColour = 0x01; // lit meshes keep vertex colours; one colour per instance
    static constexpr uint16_t kFlagPrivateShaders = 0x02; // each instance copies shaders and texture maps
    static constexpr uint16_t kFlagTransparent = 0x04;    // the transparency pass forces blending
    static constexpr uint16_t kFlagLit = 0x08;            // shaders get lighting; instances a light scope
    static constexpr uint16_t kFlagViewPlaneAlign = 0x10; // instance roots face the view plane
    static constexpr uint16_t kFlagFog = 0x40;            // the manager's fog goes on every simple shader
    static constexpr uint16_t kFlagKeepNormals = 0x80;    // unlit meshes keep their normals

    // The geometry-set mark (bit 0 of its internal flags) preparation puts on sets whose colour
    // set is not constant, and an instance clears when it gives them one colour set.
    static constexpr uint8_t kVaryingColoursMark = 0x01;

    // None of these adds a reference; each is null while the resource is not loaded.
    virtual XGraphSet* GetGraphSet() = 0;
    virtual XNode* GetGeometryGraph() = 0;
    virtual XAnimClipLibrary* GetClipLibrary() = 0;
    virtual XAnimInfo* GetAnimInfo() = 0;
    virtual XExpandedAnimInfo* GetExpandedAnimInfo() = 0;
    virtual uint16_t GetMeshFlags() = 0;

protected:
    ~XMeshResource() = default;
};
