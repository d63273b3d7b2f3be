#pragma once
// XMeshBuilder: turns polygons described one call at a time (attributes, then a position that
// adds a corner) into indexed scene geometry. Equal corners are welded into shared vertices
// within the builder's tolerances, polygons are split into an opaque and a translucent pass and
// emitted as triangle lists or fans, and every non-empty group becomes one mesh with its
// coordinate, normal, colour, texture-coordinate and weight sets. A group whose welded vertices
// would not fit 16-bit indices is split over several meshes.
//
// Use: Reset (or Clear), settings, SetMode(1); per polygon BeginPolygon, attribute calls and
// Vertex per corner, EndPolygon; then Build, GetMeshCount and GetMesh. The builder also answers
// XMeshVertexStream: every three emitted vertices make one triangle.
#include "engine/resources/convert/XMeshVertexStream.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class XIndexedGeoSet;

// Attribute bits (EnableAttribute takes the bit number).
enum XMeshBuilderAttribute : uint32_t
{
    kMeshBuildPositions = 0,
    kMeshBuildNormals = 1,
    kMeshBuildColours = 2,
    kMeshBuildTexCoords0 = 3,
    kMeshBuildTexCoords1 = 4,
};

// Option bits (SetOption takes the bit number).
enum XMeshBuilderOption : uint32_t
{
    kMeshBuildFans = 1, // polygons of more than three corners become fans
};

class XMeshBuilder : public ZefObjectBase, public XMeshVertexStream
{
    ZEF_DECLARE_CLASS(XMeshBuilder, ZefNoParent, "{4C11C459-B9B0-4C4C-991D-308502282EAC}")
    ZEF_DECLARE_INTERFACES()

public:
    static constexpr uint32_t kMaxWeights = 64;

    struct BuilderVertex
    {
        float Position[3];
        float Normal[3];
        float Colour[4];
        float TexCoord[2][2];
        float Weights[kMaxWeights];
    };

    XMeshBuilder();
    ~XMeshBuilder() override;

    // Builds the meshes (only in mode 1; otherwise the mesh list is cleared); their number.
    virtual uint32_t Build();
    virtual uint32_t GetMeshCount() const;
    // Mesh index (not counted: AddRef to keep it) and whether it is of the translucent pass;
    // null for an index outside the list.
    virtual XIndexedGeoSet* GetMesh(uint32_t index, uint8_t* translucent) const;
    virtual ZefResult Reset();
    virtual ZefResult Clear();
    virtual uint32_t GetPolygonCount() const;
    virtual ZefResult EnableAttribute(uint32_t bit);
    virtual ZefResult DisableAttribute(uint32_t bit);
    virtual bool IsAttributeEnabled(uint32_t bit) const;
    virtual ZefResult SetOption(uint32_t bit);
    virtual ZefResult ClearOption(uint32_t bit);
    virtual bool IsOptionSet(uint32_t bit) const;
    virtual ZefResult SetMode(uint32_t mode);
    virtual ZefResult SetSinglePass(uint32_t singlePass);
    // At most kMaxWeights (E_INVALIDARG otherwise, nothing changed).
    virtual ZefResult SetWeightsPerVertex(uint32_t count);
    virtual ZefResult BeginPolygon();
    virtual ZefResult EndPolygon();
    virtual ZefResult Normal(float x, float y, float z);
    // Each component clamped to [0, 1].
    virtual ZefResult Colour(float r, float g, float b, float a);
    // set 0 or 1 (E_INVALIDARG otherwise).
    virtual ZefResult TexCoord(float u, float v, uint32_t set);
    // The first n template weights; n above kMaxWeights is E_INVALIDARG and changes nothing.
    virtual ZefResult Weights(const float* values, uint32_t n);
    // Sets the template position; inside a polygon it also adds a corner. Widens the bounds.
    virtual ZefResult Vertex(float x, float y, float z);
    // Weld tolerances of this builder (Reset gives the start values back): distances (squared on
    // entry, except the weight tolerance, which bounds each weight's difference).
    void SetPositionTolerance(float value);
    void SetNormalTolerance(float value);
    // Stored, not used: colours weld only when equal.
    void SetColourTolerance(float value);
    void SetWeightTolerance(float value);
    void SetTexCoordTolerance(float value);
    // How many corner pairs the last Build compared while welding.
    uint64_t GetWeldComparisons() const { return m_WeldComparisons; }

    // Squared distances, except the weight tolerance.
    struct WeldTolerances
    {
        float Position = 1.0e-6f;
        float Normal = 1.0e-6f;
        float Colour = 1.0f / 65536;
        float TexCoord = 1.0f / 1048576;
        float Weight = 0.01f;
    };

    // XMeshVertexStream
    ZefResult BeginStream() override;
    ZefResult DeclareAttribute(uint32_t kind, uint32_t count) override;
    ZefResult ResetStream(uint32_t flag) override;
    ZefResult EndStream() override;
    ZefResult SetAttribute(uint32_t kind, const float* values) override;
    ZefResult EmitVertex() override;

private:
    struct Polygon
    {
        uint32_t First, Count;
    };
    struct BuiltMesh
    {
        ZefPtr<XIndexedGeoSet> Mesh;
        bool Translucent;
    };
    class GroupBuilder;

    void BuildGroup(const std::vector<Polygon>& polygons, bool fans, bool translucent);

    uint32_t m_Attributes = 1;
    uint32_t m_Options = 3;
    uint32_t m_Mode = 0;
    uint32_t m_SinglePass = 0;
    uint32_t m_WeightsPerVertex = 0;
    uint32_t m_PolygonState = 0;
    float m_CreaseAngle = 0;
    BuilderVertex m_Template{};
    std::vector<BuilderVertex> m_Corners;
    std::vector<Polygon> m_Polygons;
    uint32_t m_PolygonFirst = 0;
    uint32_t m_PolygonCorners = 0;
    float m_Min[3] = {};
    float m_Max[3] = {};
    std::vector<BuiltMesh> m_Meshes;
    float m_StreamPosition[3] = {};
    uint32_t m_StreamCorners = 0;
    WeldTolerances m_Tolerances;
    uint64_t m_WeldComparisons = 0;
};
