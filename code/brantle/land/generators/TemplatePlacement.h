#pragma once
// One piece of a random landscape as a generator lays it out: its template, where it stands (in
// generator coordinates: world coordinates over the landscape scale), its name and the world
// boxes no other piece may overlap. A point p of the template lies at p x R + position, R being
// the rotation of the orientation (about x, then y, then z). Main thread only.
#include "code/brantle/land/LandTemplateRecords.h"
#include "code/brantle/land/OrientedBox.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <memory>
#include <string>
#include <vector>

class TemplatePlacement;

// The generator's lists of every placed box and the placement owning each (parallel).
struct PlacementBoxLists
{
    std::vector<OrientedBox*> Boxes;
    std::vector<TemplatePlacement*> Owners;
};

class TemplatePlacement
{
public:
    // A placement of the template; its boxes join the lists when they are given.
    TemplatePlacement(ZNTemplate* tmpl, const XVector3& position, const XVector3& orientation, const char* name,
                      PlacementBoxLists* lists);
    ~TemplatePlacement();
    TemplatePlacement(const TemplatePlacement&) = delete;
    TemplatePlacement& operator=(const TemplatePlacement&) = delete;

    // Frees the world boxes and builds them anew from the template's bound boxes; their number.
    uint32_t BuildBoundBoxes();
    // Takes this placement's boxes out of the generator's lists.
    void RemoveBoxesFrom(PlacementBoxLists* lists) const;

    XMatrix3 GetRotation() const;
    ZNTemplate* GetTemplate() const { return m_Template.Get(); }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetOrientation() const { return m_Orientation; }
    const std::string& GetName() const { return m_Name; }
    int16_t GetTemplateNumber() const { return m_TemplateNumber; }
    const std::vector<std::unique_ptr<OrientedBox>>& GetBoxes() const { return m_Boxes; }
    bool IsLeaf() const { return m_Leaf != 0; }
    void ClearLeaf() { m_Leaf = 0; }
    // The preview model shown for the piece, or null; a new one replaces (and lets go of) the old.
    XGraphicalInstanceCore* GetPreviewInstance() const { return m_PreviewInstance.Get(); }
    void SetPreviewInstance(XGraphicalInstanceCore* instance);

private:
    ZefPtr<ZNTemplate> m_Template;
    XVector3 m_Position;
    XVector3 m_Orientation;
    std::string m_Name;
    int16_t m_TemplateNumber = 0;
    uint8_t m_Leaf = 1;
    std::vector<std::unique_ptr<OrientedBox>> m_Boxes;
    ZefPtr<XGraphicalInstanceCore> m_PreviewInstance;
};

// A generator's list of placements, which owns them.
using PlacementList = std::vector<std::unique_ptr<TemplatePlacement>>;
