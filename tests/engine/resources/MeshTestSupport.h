#pragma once
// Small models for the mesh tests and benchmarks: triangles with or without normals and colours,
// shapes, groups, a clip library that moves a group, and graph sets holding them the way a mesh
// file does. Written to files with ZefSaveObject, so the descriptor reads them as it reads data.
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <initializer_list>

namespace meshtest {

template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

enum Parts : uint32_t
{
    kNormals = 1,
    kVertexColours = 2,
    kConstantColour = 4,
};

// The triangles (x, y triples at depth z, counter-clockwise) with the parts asked for: normals
// facing +z, per-vertex colours or one constant colour.
inline ZefPtr<XTriangleSet> Triangles(std::initializer_list<float> xy, float z, uint32_t parts,
                                      ZefColor4f colour = {1.0f, 1.0f, 1.0f, 1.0f})
{
    ZefPtr<XTriangleSet> set = New<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = New<XCoord3fSet>();
    const uint32_t count = uint32_t(xy.size() / 2);
    XVector3* out = coords->m_Coord.Edit(count);
    const float* in = xy.begin();
    for (uint32_t i = 0; i < count; ++i)
        out[i] = {in[2 * i], in[2 * i + 1], z};
    set->SetCoordSet(coords.Get());
    set->m_PrimitiveCount = count / 3;
    if (parts & kNormals) {
        ZefPtr<XNormal3fSet> normals = New<XNormal3fSet>();
        XVector3* n = normals->m_Normal.Edit(count);
        for (uint32_t i = 0; i < count; ++i)
            n[i] = {0.0f, 0.0f, 1.0f};
        set->SetNormalSet(normals.Get());
    }
    if (parts & kVertexColours) {
        ZefPtr<XColor4fSet> colours = New<XColor4fSet>();
        ZefColor4f* c = colours->m_Color.Edit(count);
        for (uint32_t i = 0; i < count; ++i)
            c[i] = colour;
        set->SetColorSet(colours.Get());
    } else if (parts & kConstantColour) {
        ZefPtr<XConstColorSet> constant = New<XConstColorSet>();
        constant->m_Color = colour;
        set->SetColorSet(constant.Get());
    }
    return set;
}

inline ZefPtr<XTriangleSet> Triangle(uint32_t parts)
{
    return Triangles({0, 0, 1, 0, 0, 1}, 0.0f, parts);
}

inline ZefPtr<XShape> ShapeOf(XContainer* shader, XContainer* geometry, const char* name = "shape")
{
    ZefPtr<XShape> shape = New<XShape>();
    shape->m_Name = name;
    shape->SetShader(shader);
    shape->SetGeometry(geometry);
    return shape;
}

// A group under parent with a transform core moved by translate.
inline ZefPtr<XGroup> MovedGroup(XInteriorNode* parent, const char* name, XVector3 translate)
{
    ZefPtr<XGroup> group = New<XGroup>();
    ZefPtr<XTransform> transform = New<XTransform>();
    transform->SetTranslate(translate);
    group->SetCore(transform.Get());
    group->m_Name = name;
    // Shared with the benchmarks, so no test macros: building these small graphs cannot fail.
    if (parent != nullptr)
        (void)parent->AddChild(group.Get());
    return group;
}

// A clip library with one clip "move" of the given length that slides the group named path
// along x from 0 to 10 (linear), and a second clip "still" that holds it at 0 (for stillLength).
// Other names may be given to the two clips.
inline ZefPtr<XAnimClipLibrary> MoveClips(const char* path, float length = 2.0f, const char* moveName = "move",
                                          const char* stillName = "still", float stillLength = 1.0f)
{
    ZefPtr<XAnimClipLibrary> library = New<XAnimClipLibrary>();
    (void)library->SetName("clips");
    (void)library->SetEntryCount(1);
    XAnimMapEntry& entry = library->GetEntry(0);
    entry.NodePath = path;
    (void)XTransform::sClass.Initialise();
    entry.Field = uint8_t(XTransform::sClass.FindField("Translate")->GetIndex());
    entry.SubEntry = 0;
    entry.Flags = kAnimTargetCore;
    // Tangents along the straight line between the keys.
    auto key = [length](float time, float value) {
        XAnimKey k;
        k.Time = ZefFloatToHalf(time);
        k.Value = ZefFloatToHalf(value);
        k.InTime = k.OutTime = ZefFloatToHalf(length);
        k.InValue = k.OutValue = ZefFloatToHalf(10.0f);
        return k;
    };
    XAnimClipRecord* clip = nullptr;
    (void)library->AddClip(XAnimClipInfo{moveName, length}, &clip);
    clip->Channels[0].Flags = kAnimChannelMustContribute;
    clip->Channels[0].SetInfinity(kInfinityConstant, kInfinityConstant);
    clip->Channels[0].Keys = {key(0.0f, 0.0f), key(length, 10.0f)};
    (void)library->AddClip(XAnimClipInfo{stillName, stillLength}, &clip);
    clip->Channels[0].Flags = kAnimChannelMustContribute | kAnimChannelStatic;
    clip->Channels[0].SetInfinity(kInfinityConstant, kInfinityConstant);
    clip->Channels[0].Keys = {key(0.0f, 0.0f)};
    (void)library->Finalise();
    return library;
}

// A graph set as a mesh file holds it: the geometry graph, then the clips when given.
inline ZefPtr<XGraphSet> MeshGraphSet(XNode* geometry, XAnimClipLibrary* clips = nullptr)
{
    ZefPtr<XGraphSet> set = New<XGraphSet>();
    if (geometry != nullptr)
        (void)set->Add(XMeshDescriptor::kGeometryGraphType, geometry, XString("geometry"));
    if (clips != nullptr)
        (void)set->Add(XMeshDescriptor::kClipLibraryType, clips, XString("clips"));
    return set;
}

} // namespace meshtest
