#pragma once
// XToPalettedSkinningAction: keeps, for each vertex of a skinned geometry set, only its
// strongest few bone weights. An XWeightSet (one weight per bone of the skin for every vertex)
// becomes an XPaletteWeightSet holding the kept weights, renormalised to sum 1, with the bone
// number of each. A later weight equal to one already kept never displaces it, so the lower
// bone number wins a tie; kept weights that sum to 0 (or to no number) leave the vertex wholly
// on its first kept bone. Sets that are already paletted are left alone, so a second Apply
// changes nothing.
//
// The second output mode (SetPS2Output) also packs skinned triangle sets and single-strip sets
// into the other platform's skinned set classes: four-component coordinates whose w word
// carries two palette slots, 16-bit texture coordinates whose z and w carry two weights in
// 1/4096 steps, and the palette of bone numbers used.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XCoord4fSet;
class XGeoSet;
class XPaletteWeightSet;
class XTexCoord4sSet;
class XWeightSet;

class XToPalettedSkinningAction : public XAction
{
    ZEF_DECLARE_CLASS(XToPalettedSkinningAction, XAction, "{DD885BA5-E6C1-4F6D-A8ED-83A5C74D316B}")
public:
    // Bone numbers are stored in 8 bits.
    static constexpr uint32_t kMaxBones = 256;

    ~XToPalettedSkinningAction() override;

    virtual ZefResult SetUserObject(ZefObjectBase* object);
    virtual ZefObjectBase* GetUserObject() const { return m_UserObject.Get(); }
    // Most weights kept per vertex (4 when new); 0 keeps nothing and is refused (E_INVALIDARG).
    virtual ZefResult SetMaxWeights(uint32_t n);
    virtual uint32_t GetMaxWeights() const { return m_MaxWeights; }
    virtual ZefResult SetPS2Output(bool on);

    static ZefResult VisitWeightSet(XAction* action, XContainer* set);
    static ZefResult VisitGeoSet(XAction* action, XContainer* set);
    static ZefResult VisitSkinShape(XAction* action, XContainer* shape);
    static ZefResult VisitCoord4f(XAction* action, XContainer* set);
    static ZefResult VisitCoord3f(XAction* action, XContainer* set);
    static ZefResult VisitCoord3s(XAction* action, XContainer* set);
    static ZefResult VisitTexCoord2s(XAction* action, XContainer* set);
    static ZefResult VisitTexCoord2f(XAction* action, XContainer* set);

private:
    // The kept weights of every vertex of source, into a new palette weight set.
    ZefResult SelectWeights(XWeightSet* source);
    // Second mode: the other platform's set for a skinned triangle or strip set.
    ZefResult PackGeoSet(XGeoSet* source);
    // Second mode: palette slots of the bones in use, and the weights packed per vertex.
    ZefResult PackWeights();

    ZefPtr<ZefObjectBase> m_UserObject;
    uint32_t m_MaxWeights = 4;
    bool m_PS2Output = false;
    ZefPtr<XPaletteWeightSet> m_NewWeightSet;
    ZefPtr<XGeoSet> m_NewPS2Geometry;
    // Second mode: the arrays being filled, of m_packCount vertices each.
    ZefPtr<XTexCoord4sSet> m_packTexCoords;
    ZefPtr<XCoord4fSet> m_packCoords;
    uint32_t m_packCount = 0;
    bool m_packedWeights = false;
    // Per bone number: in use (after selection), then its palette slot (0xFFFF: unused).
    uint16_t m_boneUse[kMaxBones] = {};
    uint32_t m_paletteSize = 0;
};
