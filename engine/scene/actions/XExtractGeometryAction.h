#pragma once
// XExtractGeometryAction: hands out the triangles of a graph. With a triangle receiver it
// gives world-space (or stored, object-space) triangles of every triangle set; with a vertex
// builder instead it streams the vertices of triangle sets (indexed or not) with their
// attributes: first each set declares what it has, then each vertex gives its values.
#include "engine/runtime/base/XUnknown.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XGeoSet;
class XShape;

// Receives triangles; the positions are valid only during the call.
class XTriangleReceiver
{
public:
    virtual void BeginShape(XShape* shape) = 0;
    virtual void SetShader(XContainer* shader) = 0;
    virtual void AddTriangle(const float* first, const float* second, const float* third) = 0;

protected:
    ~XTriangleReceiver() = default;
};

// Receives a vertex stream; values are valid only during the call.
class XVertexStreamBuilder : public XUnknown
{
public:
    enum Attribute : uint32_t
    {
        kPosition = 0, // 3 components
        kTexCoord = 1, // 2
        kColor = 2,    // 4
        kNormal = 3,   // 3
    };
    static constexpr uint32_t kTriangleList = 0;

    virtual void Begin() = 0;
    virtual void DeclareAttribute(uint32_t attribute, uint32_t set, uint32_t components) = 0;
    virtual void BeginPrimitives(uint32_t kind) = 0;
    virtual void End() = 0;
    virtual void SetVertexAttribute(uint32_t attribute, uint32_t set, const float* values) = 0;
    virtual void EndVertex() = 0;

protected:
    ~XVertexStreamBuilder() = default;
};

class XExtractGeometryAction : public XAction
{
    ZEF_DECLARE_CLASS(XExtractGeometryAction, XAction, "{ab12b7d9-2d8e-43ea-976a-202bca8f8232}")
public:
    static constexpr uint32_t kExtractWorld = 0;
    static constexpr uint32_t kExtractObject = 1;

    ~XExtractGeometryAction() override;

    // Receiver mode (not held); a receiver lets go of the builder.
    virtual ZefResult SetTriangleReceiver(XTriangleReceiver* receiver);
    virtual XTriangleReceiver* GetTriangleReceiver() const { return m_receiver; }
    // 0 world space, 1 object space; anything else makes every triangle fail.
    virtual ZefResult SetExtractMode(uint32_t mode);
    virtual uint32_t GetExtractMode() const { return m_extractMode; }
    // Builder mode (held); a builder clears the receiver.
    virtual ZefResult SetVertexBuilder(XVertexStreamBuilder* builder);
    virtual XVertexStreamBuilder* GetVertexBuilder() const { return m_builder; }
    ZefResult PreApply(XContainer* root) override;

    static ZefResult ExtractMatrix(XAction* action, XContainer* core);
    static ZefResult ExtractShape(XAction* action, XContainer* shape);
    static ZefResult ExtractTriangles(XAction* action, XContainer* set);
    static ZefResult ExtractIndexedTriangles(XAction* action, XContainer* set);
    static ZefResult StreamIndices(XAction* action, XContainer* set);
    static ZefResult StreamPositions(XAction* action, XContainer* set);
    static ZefResult StreamNormals(XAction* action, XContainer* set);
    static ZefResult StreamColors(XAction* action, XContainer* set);
    static ZefResult StreamColorBytes(XAction* action, XContainer* set);
    static ZefResult StreamTexCoords(XAction* action, XContainer* set);
    static ZefResult Unsupported(XAction* action, XContainer* set);

private:
    ZefResult EmitTriangle(const XVector3& a, const XVector3& b, const XVector3& c);
    // Streams the triangles of a set, through its index set when it has one.
    ZefResult StreamSet(XGeoSet* set, XContainer* indexSet);
    // Declares the attribute, or gives the current vertex's values (E_FAIL past the values).
    ZefResult Stream(uint32_t attribute, uint32_t components, const float* values, uint32_t count);

    XTriangleReceiver* m_receiver = nullptr;
    XVertexStreamBuilder* m_builder = nullptr;
    uint32_t m_extractMode = kExtractWorld;
    uint32_t m_emitting = 0;
    uint32_t m_currentVertex = 0;
    XMatrix43 m_currentMatrix = XMatrix43::Identity;
};
