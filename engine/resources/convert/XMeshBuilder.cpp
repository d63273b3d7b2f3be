/*
 * Collects polygons corner by corner and builds indexed triangle or fan meshes from them, merging
 * corners that agree within tolerances. Attribute calls fill m_Template, and Vertex copies it into
 * m_Corners while a polygon is open, so attributes must be set before the position they belong to.
 * Build sorts the recorded polygons into opaque and translucent lists of triangles and fans, and a
 * GroupBuilder welds each list into meshes that 16-bit indices can address. The stream methods
 * feed triangles through the same polygon calls. Build yields nothing until SetMode(1).
 */
#include "engine/resources/convert/XMeshBuilder.h"

#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

ZEF_IMPLEMENT_CLASS(XMeshBuilder, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XMeshBuilder)
ZEF_INTERFACE_ENTRY(XMeshBuilder, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XMeshBuilder, XMeshVertexStream)
ZEF_END_INTERFACE_MAP()

namespace {

constexpr uint32_t kWeldBuckets = 256;
constexpr size_t kMaxMeshVertices = 65536; // 16-bit indices
constexpr size_t kReservedCorners = 5000;

// Returns the square, without a root; the position, normal and texture tolerances are stored
// squared to match.
float SquaredDistance(const float* a, const float* b, int n)
{
    float sum = 0;
    for (int i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

bool Matches(const XMeshBuilder::WeldTolerances& tolerances, const XMeshBuilder::BuilderVertex& a,
             const XMeshBuilder::BuilderVertex& b)
{
    // Written as a negated comparison so that NaN counts as a mismatch: a corner with an undefined
    // position never welds and gets a vertex of its own.
    if (!(SquaredDistance(a.Position, b.Position, 3) <= tolerances.Position))
        return false;
    if (!(SquaredDistance(a.Normal, b.Normal, 3) <= tolerances.Normal))
        return false;
    for (int i = 0; i < 4; ++i)
        if (a.Colour[i] != b.Colour[i])
            return false;
    for (int set = 0; set < 2; ++set)
        if (!(SquaredDistance(a.TexCoord[set], b.TexCoord[set], 2) <= tolerances.TexCoord))
            return false;
    // Weights are compared one by one against an unsquared tolerance. All kMaxWeights slots take
    // part, including those beyond the count that Finish writes.
    for (uint32_t i = 0; i < XMeshBuilder::kMaxWeights; ++i)
        if (!(std::fabs(a.Weights[i] - b.Weights[i]) <= tolerances.Weight))
            return false;
    return true;
}

// Into [0, 1]; NaN becomes 0.
float Unit(float v)
{
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

template <class T> ZefPtr<T> MeshBuilderCreate()
{
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}

} // namespace

// One mesh of a group being built: the weld table, the welded vertices and the indices.
//
// Corners weld only inside one of 256 buckets along x. Inside a bucket the vertices are filed
// by cells of y and z at least as wide as the position tolerance, so a corner is compared only
// with the vertices of the nine cells around it (a wall at one x would otherwise compare every
// corner with every vertex); the first match in the order the vertices were made wins, as in a
// walk of the whole bucket.
class XMeshBuilder::GroupBuilder
{
public:
    GroupBuilder(const float* min, const float* max, bool fans, const WeldTolerances& tolerances, uint64_t* comparisons)
        : m_MinX(min[0]), m_Fans(fans), m_Tolerances(tolerances), m_Comparisons(comparisons)
    {
        // The bounds are those of the whole builder, not of this group. With x from 0 to 512 each
        // bucket is 2 wide.
        m_BucketWidth = (max[0] - min[0]) / float(kWeldBuckets);
        // Matching corners lie less than one cell apart in y and in z: a little wider than the
        // tolerance, so rounding never puts them two cells apart. Without a tolerance only equal
        // positions weld, which any cell width keeps together.
        const float reach = std::sqrt(tolerances.Position);
        // The tolerance arrives squared, so the root gives back the distance: 0.01 is stored as
        // 0.0001 and gives cells about 0.010001 wide.
        m_CellWidth = reach > 0 && std::isfinite(reach) ? reach * 1.0001f + FLT_MIN : 1.0f;
    }

    size_t VertexCount() const { return m_Vertices.size(); }
    bool Empty() const { return m_PrimitiveCount == 0; }

    // Returns the index of a matching vertex or of a new one. The caller must have left room for
    // one more vertex, because the index is cut to 16 bits without a check here.
    uint16_t Weld(const BuilderVertex& corner)
    {
        const uint32_t bucket = BucketOf(corner.Position[0]);
        const int64_t y = CellOf(corner.Position[1]);
        const int64_t z = CellOf(corner.Position[2]);
        // Holds the lowest matching index so far; UINT32_MAX stands for no match and is larger
        // than any real index.
        uint32_t found = UINT32_MAX;
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dz = -1; dz <= 1; ++dz) {
                const auto cell = m_Cells.find(CellKey{bucket, y + dy, z + dz});
                if (cell == m_Cells.end())
                    continue;
                for (uint32_t index : cell->second) {
                    // Each cell lists its vertices in ascending order, so nothing further on can
                    // beat the match already found. After a match at 40, a cell holding 12, 55 and
                    // 60 costs one comparison.
                    if (index >= found)
                        break;
                    ++*m_Comparisons;
                    if (Matches(m_Tolerances, m_Vertices[index], corner)) {
                        found = index;
                        break;
                    }
                }
            }
        if (found != UINT32_MAX)
            return uint16_t(found);
        // The first corner supplies the vertex's values; corners welded to it later take them over
        // without averaging.
        m_Vertices.push_back(corner);
        m_Cells[CellKey{bucket, y, z}].push_back(uint32_t(m_Vertices.size() - 1));
        return uint16_t(m_Vertices.size() - 1);
    }

    void AddTriangle(uint16_t a, uint16_t b, uint16_t c)
    {
        // Triangles are kept even when two of their corners welded to the same vertex.
        m_Indices.insert(m_Indices.end(), {a, b, c});
        ++m_PrimitiveCount;
    }

    void AddFanIndex(uint16_t index) { m_Indices.push_back(index); }
    void EndFan(uint16_t length)
    {
        // Fans share one index list and are told apart by length alone, so the length must equal
        // the number of AddFanIndex calls since the previous EndFan.
        m_FanLengths.push_back(length);
        ++m_PrimitiveCount;
    }

    // The mesh of what was added (null when nothing was or memory ran out); starts anew.
    ZefPtr<XIndexedGeoSet> Finish(uint32_t attributes, uint32_t weightsPerVertex);

private:
    uint32_t BucketOf(float x) const
    {
        // With no extent in x there is nothing to divide by, and all corners share the last
        // bucket.
        if (!(m_BucketWidth > 0))
            return kWeldBuckets - 1;
        const float f = (x - m_MinX) / m_BucketWidth;
        if (!(f >= 0))
            return 0;
        // The comparison comes before the conversion because a float outside the range of uint32_t
        // must not be converted. With min 0 and width 2, x = 5 falls into bucket 2, and the upper
        // bound x = 512 gives 256, which is held at 255.
        return f < float(kWeldBuckets - 1) ? uint32_t(f) : kWeldBuckets - 1;
    }

    // The cell of a coordinate; far-out and undefined coordinates share the cells at the ends.
    int64_t CellOf(float v) const
    {
        // The limit fits int64_t with ample room, so the neighbour cells at one less and one more
        // cannot overflow. NaN fails the test below and lands at the lower end.
        constexpr double kLimit = 1e15;
        const double cell = std::floor(double(v) / double(m_CellWidth));
        if (!(cell > -kLimit))
            return int64_t(-kLimit);
        return int64_t(std::min(cell, kLimit));
    }

    struct CellKey
    {
        uint32_t Bucket;
        int64_t Y, Z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash
    {
        // Different cells may share a hash value; the equality operator still separates them, so
        // the mixing affects speed, not results.
        size_t operator()(const CellKey& k) const
        {
            return std::hash<uint64_t>()((uint64_t(k.Y) * 1000003u + uint64_t(k.Z)) ^ (uint64_t(k.Bucket) << 40));
        }
    };

    float m_MinX;
    float m_BucketWidth;
    float m_CellWidth;
    bool m_Fans;
    // A reference to the builder's tolerances, which must outlive this object and stay unchanged
    // while it welds.
    const WeldTolerances& m_Tolerances;
    uint64_t* m_Comparisons;
    std::unordered_map<CellKey, std::vector<uint32_t>, CellHash> m_Cells;
    std::vector<BuilderVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::vector<uint16_t> m_FanLengths;
    uint32_t m_PrimitiveCount = 0;
};

ZefPtr<XIndexedGeoSet> XMeshBuilder::GroupBuilder::Finish(uint32_t attributes, uint32_t weightsPerVertex)
{
    std::vector<BuilderVertex> vertices;
    std::vector<uint16_t> indices, fanLengths;
    // The contents are moved out before anything can fail, so the group is empty and ready for the
    // next mesh on each way out, including the null returns.
    vertices.swap(m_Vertices);
    indices.swap(m_Indices);
    fanLengths.swap(m_FanLengths);
    const uint32_t primitives = m_PrimitiveCount;
    m_PrimitiveCount = 0;
    m_Cells.clear();
    if (primitives == 0)
        return nullptr;

    ZefPtr<XIndexedGeoSet> mesh;
    if (m_Fans) {
        ZefPtr<XIndexedTriangleFanSet> fans = MeshBuilderCreate<XIndexedTriangleFanSet>();
        if (fans == nullptr)
            return nullptr;
        uint16_t* lengths = fans->m_FanLength.Edit(uint32_t(fanLengths.size()));
        if (lengths == nullptr)
            return nullptr;
        std::copy(fanLengths.begin(), fanLengths.end(), lengths);
        mesh = fans.Get();
    } else {
        mesh = MeshBuilderCreate<XIndexedTriangleSet>().Get();
    }
    ZefPtr<XIndexSet> indexSet = MeshBuilderCreate<XIndexSet>();
    if (mesh == nullptr || indexSet == nullptr)
        return nullptr;
    uint16_t* outIndices = indexSet->m_Index.Edit(uint32_t(indices.size()));
    if (outIndices == nullptr)
        return nullptr;
    std::copy(indices.begin(), indices.end(), outIndices);
    mesh->SetIndexSet(indexSet.Get());
    // Counts triangles or whole fans; for fans it equals the number of lengths.
    mesh->m_PrimitiveCount = primitives;

    const uint32_t n = uint32_t(vertices.size());
    ZefPtr<XCoord3fSet> coords = MeshBuilderCreate<XCoord3fSet>();
    XVector3* positions = coords != nullptr ? coords->m_Coord.Edit(n) : nullptr;
    if (positions == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < n; ++i)
        positions[i].Set(vertices[i].Position[0], vertices[i].Position[1], vertices[i].Position[2]);
    mesh->SetCoordSet(coords.Get());

    // The attribute bits decide only what is written. Welding has already compared normals,
    // colours and both texture sets, so corners that differ in a disabled attribute remain
    // separate vertices.
    if (attributes & (1u << kMeshBuildNormals)) {
        ZefPtr<XNormal3fSet> normals = MeshBuilderCreate<XNormal3fSet>();
        XVector3* out = normals != nullptr ? normals->m_Normal.Edit(n) : nullptr;
        if (out == nullptr)
            return nullptr;
        for (uint32_t i = 0; i < n; ++i)
            out[i].Set(vertices[i].Normal[0], vertices[i].Normal[1], vertices[i].Normal[2]);
        mesh->SetNormalSet(normals.Get());
    }
    if (attributes & (1u << kMeshBuildColours)) {
        ZefPtr<XColor4ubSet> colours = MeshBuilderCreate<XColor4ubSet>();
        ZefColor4ub* out = colours != nullptr ? colours->m_Color.Edit(n) : nullptr;
        if (out == nullptr)
            return nullptr;
        for (uint32_t i = 0; i < n; ++i) {
            const float* c = vertices[i].Colour;
            // Colour() has limited the channels to [0, 1], so rounding to nearest stays within a
            // byte: 0.5 gives 128 and 1 gives 255.
            out[i] = {uint8_t(std::floor(0.5f + 255 * c[0])), uint8_t(std::floor(0.5f + 255 * c[1])),
                      uint8_t(std::floor(0.5f + 255 * c[2])), uint8_t(std::floor(0.5f + 255 * c[3]))};
        }
        mesh->SetColorSet(colours.Get());
    }
    // The second texture set is looked at only inside this branch; its bit without that of the
    // first writes no texture coordinates.
    if (attributes & (1u << kMeshBuildTexCoords0)) {
        // One set, or as many as the consecutive set bits from texture set 1 on say.
        const uint32_t sets = (attributes & (1u << kMeshBuildTexCoords1)) ? 2 : 1;
        ZefPtr<XTexCoord2fSet> texSets[2];
        for (uint32_t set = 0; set < sets; ++set) {
            texSets[set] = MeshBuilderCreate<XTexCoord2fSet>();
            ZefVec2f* out = texSets[set] != nullptr ? texSets[set]->m_TexCoord.Edit(n) : nullptr;
            if (out == nullptr)
                return nullptr;
            for (uint32_t i = 0; i < n; ++i)
                out[i] = {vertices[i].TexCoord[set][0], vertices[i].TexCoord[set][1]};
        }
        if (sets == 1) {
            mesh->SetTexCoordSet(texSets[0].Get());
        } else {
            ZefPtr<XMultiTexCoordSet> multi = MeshBuilderCreate<XMultiTexCoordSet>();
            if (multi == nullptr)
                return nullptr;
            for (uint32_t set = 0; set < sets; ++set)
                if (ZefFailed(multi->m_TexCoordSets.Append(texSets[set].Get())))
                    return nullptr;
            mesh->SetTexCoordSet(multi.Get());
        }
    }
    // Weights depend on the count alone, not on an attribute bit.
    if (weightsPerVertex > 0) {
        ZefPtr<XWeightSet> weights = MeshBuilderCreate<XWeightSet>();
        float* out = weights != nullptr ? weights->m_Weight.Edit(n * weightsPerVertex) : nullptr;
        if (out == nullptr)
            return nullptr;
        weights->m_WeightCount = uint16_t(weightsPerVertex);
        // The weights lie vertex after vertex: with three per vertex, those of vertex 2 start at
        // element 6.
        for (uint32_t i = 0; i < n; ++i)
            std::copy_n(vertices[i].Weights, weightsPerVertex, out + size_t(i) * weightsPerVertex);
        mesh->SetWeightSet(weights.Get());
    }
    return mesh;
}

XMeshBuilder::XMeshBuilder()
{
    m_Corners.reserve(kReservedCorners);
    m_Polygons.reserve(kReservedCorners);
    // Cannot fail on a new builder.
    (void)Reset();
}

XMeshBuilder::~XMeshBuilder() = default;

void XMeshBuilder::BuildGroup(const std::vector<Polygon>& polygons, bool fans, bool translucent)
{
    GroupBuilder group(m_Min, m_Max, fans, m_Tolerances, &m_WeldComparisons);
    // Closes the current mesh and leaves the group empty for the next. A null mesh is not
    // recorded, so flushing an empty group adds nothing.
    auto flush = [&] {
        ZefPtr<XIndexedGeoSet> mesh = group.Finish(m_Attributes, m_WeightsPerVertex);
        if (mesh != nullptr)
            m_Meshes.push_back({mesh, translucent});
    };
    for (const Polygon& polygon : polygons) {
        const BuilderVertex* corners = &m_Corners[polygon.First];
        if (fans) {
            if (polygon.Count > UINT16_MAX)
                continue; // fan lengths are 16-bit
            // A fan cannot be split between meshes, so room is needed for the worst case in which
            // none of its corners weld. At 65530 vertices a fan of 8 starts a new mesh; the length
            // limit above ensures that it fits an empty one.
            if (group.VertexCount() + polygon.Count > kMaxMeshVertices)
                flush();
            for (uint32_t k = 0; k < polygon.Count; ++k)
                group.AddFanIndex(group.Weld(corners[k]));
            group.EndFan(uint16_t(polygon.Count));
            continue;
        }
        // Leaves room for the first triangle, so the check inside the loop can only trigger from
        // the fourth corner on.
        if (group.VertexCount() + 3 > kMaxMeshVertices)
            flush();
        // The polygon is cut into triangles around its first corner: a quad gives 0,1,2 and 0,2,3.
        // Build passes on only polygons with at least three corners, which these two reads and the
        // loop rely on.
        uint16_t first = group.Weld(corners[0]);
        uint16_t previous = group.Weld(corners[1]);
        for (uint32_t k = 2; k < polygon.Count; ++k) {
            if (group.VertexCount() + 1 > kMaxMeshVertices) {
                // The mesh is full: the rest of the polygon starts the next one.
                flush();
                // The old indices belong to the mesh just closed, so the two shared corners are
                // welded again. If the break comes at corner 4, the new mesh starts with triangle
                // 0,3,4.
                first = group.Weld(corners[0]);
                previous = group.Weld(corners[k - 1]);
            }
            const uint16_t current = group.Weld(corners[k]);
            group.AddTriangle(first, previous, current);
            previous = current;
        }
    }
    flush();
}

uint32_t XMeshBuilder::Build()
{
    // Earlier meshes go even when the mode then stops the build. Corners and polygons stay, so
    // Build can run again with other settings.
    m_Meshes.clear();
    m_WeldComparisons = 0;
    if (m_Mode != 1)
        return 0;
    // Opaque triangles, opaque fans, translucent triangles, translucent fans.
    std::vector<Polygon> groups[4];
    for (const Polygon& polygon : m_Polygons) {
        bool translucent = false;
        // A single corner whose alpha is not 1 makes the whole polygon translucent; a nonzero
        // single-pass setting treats all polygons as opaque.
        if (m_SinglePass == 0)
            for (uint32_t k = 0; k < polygon.Count && !translucent; ++k)
                translucent = m_Corners[polygon.First + k].Colour[3] != 1.0f;
        // Triangles go to the triangle list even with the fan option set; only polygons of four or
        // more corners become fans.
        const bool fan = polygon.Count > 3 && IsOptionSet(kMeshBuildFans);
        if (!fan && polygon.Count < 3)
            continue;
        groups[(translucent ? 2 : 0) + (fan ? 1 : 0)].push_back(polygon);
    }
    // Bit 0 of g marks fans and the upper two groups are translucent, so opaque meshes come first
    // in the result.
    for (int g = 0; g < 4; ++g)
        if (!groups[g].empty())
            BuildGroup(groups[g], (g & 1) != 0, g >= 2);
    return uint32_t(m_Meshes.size());
}

uint32_t XMeshBuilder::GetMeshCount() const
{
    return uint32_t(m_Meshes.size());
}

// The builder keeps its own reference, which the next Build, Clear or Reset drops. An index out of
// range returns null and leaves the translucent flag unwritten.
XIndexedGeoSet* XMeshBuilder::GetMesh(uint32_t index, uint8_t* translucent) const
{
    if (index >= m_Meshes.size())
        return nullptr;
    if (translucent != nullptr)
        *translucent = m_Meshes[index].Translucent ? 1 : 0;
    return m_Meshes[index].Mesh.Get();
}

ZefResult XMeshBuilder::Reset()
{
    m_CreaseAngle = 0.7853982f;
    m_Mode = 0;
    m_SinglePass = 0;
    m_Attributes = 1u << kMeshBuildPositions;
    m_Tolerances = WeldTolerances();
    return Clear();
}

// Drops geometry, meshes and the corner template but keeps mode, attribute bits, options and
// tolerances.
ZefResult XMeshBuilder::Clear()
{
    m_Meshes.clear();
    m_Corners.clear();
    m_Polygons.clear();
    m_Template = BuilderVertex{};
    // Opaque white is the starting colour, so polygons that never set one count as opaque in
    // Build.
    std::fill_n(m_Template.Colour, 4, 1.0f);
    // The weight count goes too and has to be set again before weighted corners are added.
    m_WeightsPerVertex = 0;
    m_PolygonState = 0;
    m_PolygonFirst = m_PolygonCorners = 0;
    // The bounds start inverted so that the first vertex replaces both ends.
    std::fill_n(m_Min, 3, FLT_MAX);
    std::fill_n(m_Max, 3, -FLT_MAX);
    m_StreamCorners = 0;
    return S_OK;
}

uint32_t XMeshBuilder::GetPolygonCount() const
{
    return uint32_t(m_Polygons.size());
}

ZefResult XMeshBuilder::EnableAttribute(uint32_t bit)
{
    // The argument is a bit number, not a mask; shifting a 32-bit value by 32 or more is
    // undefined.
    if (bit >= 32)
        return E_INVALIDARG;
    m_Attributes |= 1u << bit;
    return S_OK;
}

ZefResult XMeshBuilder::DisableAttribute(uint32_t bit)
{
    if (bit >= 32)
        return E_INVALIDARG;
    m_Attributes &= ~(1u << bit);
    return S_OK;
}

bool XMeshBuilder::IsAttributeEnabled(uint32_t bit) const
{
    return bit < 32 && (m_Attributes & (1u << bit)) != 0;
}

ZefResult XMeshBuilder::SetOption(uint32_t bit)
{
    if (bit >= 32)
        return E_INVALIDARG;
    m_Options |= 1u << bit;
    return S_OK;
}

ZefResult XMeshBuilder::ClearOption(uint32_t bit)
{
    if (bit >= 32)
        return E_INVALIDARG;
    m_Options &= ~(1u << bit);
    return S_OK;
}

bool XMeshBuilder::IsOptionSet(uint32_t bit) const
{
    return bit < 32 && (m_Options & (1u << bit)) != 0;
}

ZefResult XMeshBuilder::SetMode(uint32_t mode)
{
    m_Mode = mode;
    return S_OK;
}

ZefResult XMeshBuilder::SetSinglePass(uint32_t singlePass)
{
    m_SinglePass = singlePass;
    return S_OK;
}

ZefResult XMeshBuilder::SetWeightsPerVertex(uint32_t count)
{
    if (count > kMaxWeights)
        return E_INVALIDARG;
    // Build uses the count in force when it runs, for corners added earlier as well.
    m_WeightsPerVertex = count;
    return S_OK;
}

ZefResult XMeshBuilder::BeginPolygon()
{
    m_PolygonState = 2;
    // Beginning again while a polygon is open abandons it: its corners stay in m_Corners, but no
    // polygon refers to them.
    m_PolygonFirst = uint32_t(m_Corners.size());
    m_PolygonCorners = 0;
    return S_OK;
}

ZefResult XMeshBuilder::EndPolygon()
{
    // Without an open polygon nothing is recorded and the call still succeeds. Polygons with fewer
    // than three corners are recorded and counted, and Build passes over them.
    if (m_PolygonState == 2)
        m_Polygons.push_back({m_PolygonFirst, m_PolygonCorners});
    m_PolygonState = 1;
    return S_OK;
}

ZefResult XMeshBuilder::Normal(float x, float y, float z)
{
    // The normal stays in the template and applies to each later vertex until it is replaced;
    // colours, texture coordinates and weights work the same way.
    m_Template.Normal[0] = x;
    m_Template.Normal[1] = y;
    m_Template.Normal[2] = z;
    return S_OK;
}

ZefResult XMeshBuilder::Colour(float r, float g, float b, float a)
{
    // Limiting here keeps the later byte conversion in range and makes an alpha of 1.5 exactly 1,
    // which Build takes as opaque.
    m_Template.Colour[0] = Unit(r);
    m_Template.Colour[1] = Unit(g);
    m_Template.Colour[2] = Unit(b);
    m_Template.Colour[3] = Unit(a);
    return S_OK;
}

ZefResult XMeshBuilder::TexCoord(float u, float v, uint32_t set)
{
    if (set > 1)
        return E_INVALIDARG;
    m_Template.TexCoord[set][0] = u;
    m_Template.TexCoord[set][1] = v;
    return S_OK;
}

ZefResult XMeshBuilder::Weights(const float* values, uint32_t n)
{
    if (n > kMaxWeights || (values == nullptr && n > 0))
        return E_INVALIDARG;
    // Only the first n slots change; the others keep the values of earlier calls.
    std::copy_n(values, n, m_Template.Weights);
    return S_OK;
}

ZefResult XMeshBuilder::Vertex(float x, float y, float z)
{
    const float position[3] = {x, y, z};
    std::copy_n(position, 3, m_Template.Position);
    // Outside an open polygon no corner is stored, yet the bounds below still grow and so widen
    // the weld buckets.
    if (m_PolygonState == 2) {
        m_Corners.push_back(m_Template);
        ++m_PolygonCorners;
    }
    for (int i = 0; i < 3; ++i) {
        m_Min[i] = std::min(m_Min[i], position[i]);
        m_Max[i] = std::max(m_Max[i], position[i]);
    }
    return S_OK;
}

void XMeshBuilder::SetPositionTolerance(float value)
{
    // Squared because Matches compares squared distances: 0.01 is kept as 0.0001.
    m_Tolerances.Position = value * value;
}

void XMeshBuilder::SetNormalTolerance(float value)
{
    m_Tolerances.Normal = value * value;
}

void XMeshBuilder::SetColourTolerance(float value)
{
    m_Tolerances.Colour = value * value;
}

void XMeshBuilder::SetWeightTolerance(float value)
{
    // Kept as given, since weights are compared by absolute difference.
    m_Tolerances.Weight = value;
}

void XMeshBuilder::SetTexCoordTolerance(float value)
{
    m_Tolerances.TexCoord = value * value;
}

ZefResult XMeshBuilder::BeginStream()
{
    return S_OK;
}

ZefResult XMeshBuilder::DeclareAttribute(uint32_t kind, uint32_t count)
{
    // Only the weight count matters to the builder; other declarations are accepted without
    // effect.
    if (kind == kMeshVertexWeights)
        return SetWeightsPerVertex(count);
    return S_OK;
}

ZefResult XMeshBuilder::ResetStream(uint32_t flag)
{
    if (flag != 0)
        return E_FAIL;
    // Restarts the triangle in progress: the next EmitVertex begins a new polygon and the
    // unfinished one is never recorded. Finished triangles stay.
    m_StreamCorners = 0;
    return S_OK;
}

ZefResult XMeshBuilder::EndStream()
{
    return S_OK;
}

ZefResult XMeshBuilder::SetAttribute(uint32_t kind, const float* values)
{
    if (values == nullptr)
        return E_INVALIDARG;
    switch (kind) {
    case kMeshVertexPosition:
        // The position waits here until EmitVertex, because Vertex would add a corner at once,
        // before attributes that arrive later.
        std::copy_n(values, 3, m_StreamPosition);
        return S_OK;
    case kMeshVertexTexCoord:
        return TexCoord(values[0], values[1], 0);
    case kMeshVertexColour:
        return Colour(values[0], values[1], values[2], values[3]);
    case kMeshVertexNormal:
        return Normal(values[0], values[1], values[2]);
    case kMeshVertexWeights:
        // Reads as many floats as the count set earlier, so the weights must be declared before
        // their values arrive.
        return Weights(values, m_WeightsPerVertex);
    default:
        return E_INVALIDARG;
    }
}

ZefResult XMeshBuilder::EmitVertex()
{
    // The builder keeps its own count of what it refused.
    if (m_StreamCorners == 0)
        (void)BeginPolygon();
    (void)Vertex(m_StreamPosition[0], m_StreamPosition[1], m_StreamPosition[2]);
    // Every third vertex closes a triangle, so seven vertices give two, and the seventh waits for
    // two more. The stream shares the open-polygon state with BeginPolygon and EndPolygon, so
    // calls to those must not fall inside a triangle.
    if (++m_StreamCorners == 3) {
        (void)EndPolygon();
        m_StreamCorners = 0;
    }
    return S_OK;
}
