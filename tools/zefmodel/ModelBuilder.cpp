#include "tools/zefmodel/ModelBuilder.h"

#include "engine/resources/convert/XMeshBuilder.h"
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace {

template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

struct Corner
{
    float Position[3];
    float Normal[3];
};

// A corner's place on a picture laid over the part: the face's two other axes across its box.
// Pictures are stored bottom row first, so v runs up the box (or towards its front, on the top
// and bottom faces) and the picture stands upright.
void PictureCoords(const ModelPart& part, const Corner& c, float* u, float* v)
{
    size_t facing = 0;
    for (size_t i = 1; i < 3; ++i)
        if (std::fabs(c.Normal[i]) > std::fabs(c.Normal[facing]))
            facing = i;
    const size_t across = facing == 0 ? 2 : 0, down = facing == 1 ? 2 : 1;
    auto share = [&](size_t axis) {
        const float size = part.Size[axis];
        return size > 0 ? (c.Position[axis] - (part.Centre[axis] - size / 2)) / size : 0.0f;
    };
    *u = share(across);
    *v = share(down);
}

void Polygon(XMeshBuilder* builder, const ModelPart& part, bool textured, std::initializer_list<Corner> corners)
{
    // The builder refuses only calls out of order, which this fixed sequence never makes; a mesh
    // it could not make shows in Build's count.
    (void)builder->BeginPolygon();
    for (const Corner& c : corners) {
        (void)builder->Normal(c.Normal[0], c.Normal[1], c.Normal[2]);
        (void)builder->Colour(part.Colour[0], part.Colour[1], part.Colour[2], 1.0f);
        if (textured) {
            float u = 0, v = 0;
            PictureCoords(part, c, &u, &v);
            (void)builder->TexCoord(u, v, 0);
        }
        (void)builder->Vertex(c.Position[0], c.Position[1], c.Position[2]);
    }
    (void)builder->EndPolygon();
}

// Six faces, counter-clockwise seen from outside.
void Box(XMeshBuilder* builder, const ModelPart& part, bool textured)
{
    const float* c = part.Centre;
    const float h[3] = {part.Size[0] / 2, part.Size[1] / 2, part.Size[2] / 2};
    const float x0 = c[0] - h[0], x1 = c[0] + h[0], y0 = c[1] - h[1], y1 = c[1] + h[1], z0 = c[2] - h[2],
                z1 = c[2] + h[2];
    Polygon(
        builder, part, textured,
        {{{x0, y0, z1}, {0, 0, 1}}, {{x1, y0, z1}, {0, 0, 1}}, {{x1, y1, z1}, {0, 0, 1}}, {{x0, y1, z1}, {0, 0, 1}}});
    Polygon(builder, part, textured,
            {{{x1, y0, z0}, {0, 0, -1}},
             {{x0, y0, z0}, {0, 0, -1}},
             {{x0, y1, z0}, {0, 0, -1}},
             {{x1, y1, z0}, {0, 0, -1}}});
    Polygon(
        builder, part, textured,
        {{{x1, y0, z1}, {1, 0, 0}}, {{x1, y0, z0}, {1, 0, 0}}, {{x1, y1, z0}, {1, 0, 0}}, {{x1, y1, z1}, {1, 0, 0}}});
    Polygon(builder, part, textured,
            {{{x0, y0, z0}, {-1, 0, 0}},
             {{x0, y0, z1}, {-1, 0, 0}},
             {{x0, y1, z1}, {-1, 0, 0}},
             {{x0, y1, z0}, {-1, 0, 0}}});
    Polygon(
        builder, part, textured,
        {{{x0, y1, z1}, {0, 1, 0}}, {{x1, y1, z1}, {0, 1, 0}}, {{x1, y1, z0}, {0, 1, 0}}, {{x0, y1, z0}, {0, 1, 0}}});
    Polygon(builder, part, textured,
            {{{x0, y0, z0}, {0, -1, 0}},
             {{x1, y0, z0}, {0, -1, 0}},
             {{x1, y0, z1}, {0, -1, 0}},
             {{x0, y0, z1}, {0, -1, 0}}});
}

// An ellipsoid of 8 bands by 12 sectors. Only the generator uses the C library's sine: the
// vertices it makes are stored, not computed by match logic.
void Ball(XMeshBuilder* builder, const ModelPart& part, bool textured)
{
    constexpr int kBands = 8, kSectors = 12;
    auto corner = [&](int band, int sector) {
        const double theta = M_PI * band / kBands, phi = 2 * M_PI * sector / kSectors;
        const float n[3] = {float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                            float(std::sin(theta) * std::sin(phi))};
        Corner c;
        for (int i = 0; i < 3; ++i) {
            c.Normal[i] = n[i];
            c.Position[i] = part.Centre[i] + n[i] * part.Size[i] / 2;
        }
        return c;
    };
    for (int band = 0; band < kBands; ++band)
        for (int sector = 0; sector < kSectors; ++sector)
            Polygon(builder, part, textured,
                    {corner(band, sector), corner(band, sector + 1), corner(band + 1, sector + 1),
                     corner(band + 1, sector)});
}

using Colour = std::array<float, 3>;
// A part's look: its colour and the name of its own shader (empty: the colour's shared one).
using Look = std::pair<Colour, std::string>;

// Parts that name a shader take the colour of the model's first part naming it, so that they
// all make one shape with one shader whatever their own colours (the vertex colours keep those).
class Looks
{
public:
    explicit Looks(const ModelSpec& model)
    {
        for (const ModelPart& part : model.Parts)
            if (!part.Shader.empty())
                m_Named.emplace(part.Shader, Colour{part.Colour[0], part.Colour[1], part.Colour[2]});
    }
    Look Of(const ModelPart& part) const
    {
        if (!part.Shader.empty())
            return {m_Named.at(part.Shader), part.Shader};
        return {{part.Colour[0], part.Colour[1], part.Colour[2]}, part.Shader};
    }

private:
    std::map<std::string, Colour> m_Named; // emplace keeps the first
};

// One shader per colour of a model, whose material has that colour for the ambient and diffuse
// light, so that a lit model keeps its colours; a part that names its shader has one of its own.
class ColourShaders
{
public:
    ColourShaders(std::string model, bool overlay) : m_Model(std::move(model)), m_Overlay(overlay) {}

    XSimpleShader* For(const Look& look)
    {
        if (auto it = m_Shaders.find(look); it != m_Shaders.end())
            return it->second.Get();
        ZefPtr<XSimpleShader> shader = New<XSimpleShader>();
        ZefPtr<XMaterial> material = New<XMaterial>();
        if (!shader || !material)
            return nullptr;
        if (!look.second.empty()) {
            shader->m_Name = look.second.c_str();
        } else {
            // The first keeps the model's one shader name of before.
            shader->m_Name =
                (m_Model + ".Shader" + (m_Unnamed == 0 ? std::string() : std::to_string(m_Unnamed))).c_str();
            ++m_Unnamed;
        }
        const Colour& colour = look.first;
        const ZefColor4f c = {colour[0], colour[1], colour[2], 1.0f};
        material->SetDiffuse(c);
        material->SetAmbient(c);
        (void)shader->SetAttribute(material.Get()); // a new shader has no material to replace
        if (m_Overlay) {
            // Over the screen: the depth already drawn neither hides the model nor is changed by it.
            ZefPtr<XDepthTest> depth = New<XDepthTest>();
            ZefPtr<XZBufferWriteEnable> writes = New<XZBufferWriteEnable>();
            if (!depth || !writes)
                return nullptr;
            depth->SetCompareFunction(kCompareFunctionAlways);
            writes->SetEnable(false);
            (void)shader->SetAttribute(depth.Get());
            (void)shader->SetAttribute(writes.Get());
        }
        m_Shaders.emplace(look, shader);
        return shader.Get();
    }

private:
    std::string m_Model;
    bool m_Overlay;
    size_t m_Unnamed = 0;
    std::map<Look, ZefPtr<XSimpleShader>> m_Shaders;
};

XAnimKey Key(float time, float value, float timeSpan, float valueSpan)
{
    XAnimKey key;
    key.Time = ZefFloatToHalf(time);
    key.Value = ZefFloatToHalf(value);
    key.InTime = key.OutTime = ZefFloatToHalf(timeSpan);
    key.InValue = key.OutValue = ZefFloatToHalf(valueSpan);
    return key;
}

const char* FieldOf(ClipMotion motion)
{
    return motion == ClipMotion::Move ? "Translate" : motion == ClipMotion::Turn ? "Rotate" : "Scale";
}

ZefPtr<XAnimClipLibrary> BuildClips(const ModelSpec& model)
{
    ZefPtr<XAnimClipLibrary> library = New<XAnimClipLibrary>();
    if (library == nullptr)
        return nullptr;
    if (ZefFailed(library->SetName(XString(model.Name.c_str()))))
        return nullptr;
    // One map entry per animated node field and component.
    std::map<std::tuple<std::string, int, uint32_t>, uint32_t> entries;
    for (const ModelClip& clip : model.Clips)
        if (clip.Motion != ClipMotion::None)
            entries.emplace(std::make_tuple(clip.Node, int(clip.Motion), clip.Axis), uint32_t(entries.size()));
    if (ZefFailed(library->SetEntryCount(uint32_t(entries.size()))) || ZefFailed(XTransform::sClass.Initialise()))
        return nullptr;
    for (const auto& [key, index] : entries) {
        XAnimMapEntry& entry = library->GetEntry(index);
        entry.NodePath = std::get<0>(key).c_str();
        entry.Field = uint8_t(XTransform::sClass.FindField(FieldOf(ClipMotion(std::get<1>(key))))->GetIndex());
        entry.SubEntry = uint8_t(std::get<2>(key));
        entry.Flags = kAnimTargetCore;
    }
    for (const ModelClip& clip : model.Clips) {
        XAnimClipRecord* record = nullptr;
        if (ZefFailed(library->AddClip(XAnimClipInfo{XString(clip.Name.c_str()), clip.Seconds}, &record)))
            return nullptr;
        if (clip.Motion == ClipMotion::None)
            continue;
        XAnimChannelRecord& channel =
            record->Channels[entries.at(std::make_tuple(clip.Node, int(clip.Motion), clip.Axis))];
        channel.Flags = kAnimChannelMustContribute | kAnimChannelLinear;
        channel.SetInfinity(kInfinityConstant, kInfinityConstant);
        const float span = clip.To - clip.From;
        channel.Keys = {Key(0.0f, clip.From, clip.Seconds, span), Key(clip.Seconds, clip.To, clip.Seconds, span)};
    }
    if (ZefFailed(library->Finalise()))
        return nullptr;
    return library;
}

} // namespace

ZefPtr<XGraphSet> BuildModel(const ModelSpec& model)
{
    ZefPtr<XGraphSet> set = New<XGraphSet>();
    ZefPtr<XGroup> root = New<XGroup>();
    ZefPtr<XMeshBuilder> builder = New<XMeshBuilder>();
    if (!set || !root || !builder)
        return nullptr;
    root->m_Name = (model.Name + ".Root").c_str();
    ColourShaders shaders(model.Name, model.Overlay);

    std::map<std::string, XGroup*> groups;
    groups[""] = root.Get();
    for (const ModelNode& node : model.Nodes) {
        ZefPtr<XGroup> group = New<XGroup>();
        ZefPtr<XTransform> transform = New<XTransform>();
        if (!group || !transform)
            return nullptr;
        group->m_Name = node.Name.c_str();
        transform->SetTranslate({node.Position[0], node.Position[1], node.Position[2]});
        transform->SetScale({node.Scale[0], node.Scale[1], node.Scale[2]});
        group->SetCore(transform.Get());
        if (ZefFailed(groups.at(node.Parent)->AddChild(group.Get())))
            return nullptr;
        groups[node.Name] = group.Get();
    }

    // The parts of each node become its shapes, one run of the builder per look: the vertex
    // colours draw an unlit model, the colour's material a lit one (whose preparation drops them).
    const Looks looksOf(model);
    for (const auto& [name, group] : groups) {
        std::vector<Look> looks;
        for (const ModelPart& part : model.Parts)
            if (part.Node == name && std::find(looks.begin(), looks.end(), looksOf.Of(part)) == looks.end())
                looks.push_back(looksOf.Of(part));
        uint32_t shapes = 0;
        for (const Look& look : looks) {
            if (ZefFailed(builder->Reset()) || ZefFailed(builder->SetMode(1)) ||
                ZefFailed(builder->EnableAttribute(kMeshBuildNormals)) ||
                ZefFailed(builder->EnableAttribute(kMeshBuildColours)) ||
                (model.Textured && ZefFailed(builder->EnableAttribute(kMeshBuildTexCoords0))))
                return nullptr;
            for (const ModelPart& part : model.Parts)
                if (part.Node == name && looksOf.Of(part) == look)
                    (part.Ball ? Ball : Box)(builder.Get(), part, model.Textured);
            XSimpleShader* shader = shaders.For(look);
            const uint32_t meshes = builder->Build();
            for (uint32_t m = 0; m < meshes; ++m) {
                ZefPtr<XShape> shape = New<XShape>();
                if (!shape || shader == nullptr)
                    return nullptr;
                shape->m_Name = ((name.empty() ? model.Name : name) + ".Shape" + std::to_string(shapes++)).c_str();
                shape->SetGeometry(builder->GetMesh(m, nullptr));
                shape->SetShader(shader);
                if (ZefFailed(group->AddChild(shape.Get())))
                    return nullptr;
            }
        }
    }

    if (ZefFailed(set->Add(XMeshDescriptor::kGeometryGraphType, root.Get(), XString("geometry"))))
        return nullptr;
    if (!model.Clips.empty()) {
        ZefPtr<XAnimClipLibrary> clips = BuildClips(model);
        if (!clips || ZefFailed(set->Add(XMeshDescriptor::kClipLibraryType, clips.Get(), XString("clips"))))
            return nullptr;
    }
    return set;
}
