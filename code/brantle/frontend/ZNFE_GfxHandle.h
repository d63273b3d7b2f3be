#pragma once
// A holder of one graphical instance of a named resource, with its position and RGBA tint: what
// items keep their frames in (the border frames derive from it and lay their shape out). Items
// never reach into a frame's instance themselves. Not shared and not counted: the item that made
// a handle deletes it, which releases the instances and so takes them off the screen.
//
// Calling order: construct, Layout, SetPosition, AttachTo (which applies the tint again, since the
// tint lives in the shape's vertex colours), then SetVisible as the owner's state changes.
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class ZNFE_GfxHandle
{
public:
    // An empty name makes no instance; a failed creation leaves the handle without one.
    ZNFE_GfxHandle(const char* resourceName, SceneBinIndex bin);
    virtual ~ZNFE_GfxHandle();
    ZNFE_GfxHandle(const ZNFE_GfxHandle&) = delete;
    ZNFE_GfxHandle& operator=(const ZNFE_GfxHandle&) = delete;

    // Lays the frame out to half extents (w, h) with the item's margin; exact hugs the size.
    virtual void Layout(float w, float h, float margin, bool exact) = 0;

    void SetPosition(float x, float y, float z);
    // Only the instance is switched (a container alone is not).
    void SetVisible(bool on);
    // Under the root of the parent; then the remembered tint again.
    void AttachTo(XGraphicalInstanceCore* parent);
    // Under the parent's node "locator1".
    void AttachAtLocator(XGraphicalInstanceCore* parent);
    // Remembers the tint and writes it into every vertex colour of the frame's shape.
    void SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    XGraphicalInstanceCore* GetInstance() const { return m_Instance.Get(); }
    XGraphicalInstanceCore* GetContainer() const { return m_Container.Get(); }
    const XVector3& GetPosition() const { return m_Position; }
    // The laid-out half width and height (depth 0): the frame's extent in hit tests.
    const XVector3& GetHalfSize() const { return m_HalfSize; }
    const Color4ub& GetColour() const { return m_Colour; }

protected:
    // The instance, else the container.
    XGraphicalInstanceCore* Shown() const;

    GraphicalInstanceHolder m_Instance;
    GraphicalInstanceHolder m_Container;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_HalfSize{0.0f, 0.0f, 0.0f};
    Color4ub m_Colour{255, 255, 255, 255};
};
