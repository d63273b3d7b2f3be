#pragma once
// XFlattenAction: simplifies a freshly loaded graph. Mode bit 1 bakes the matrix cores into the
// geometry (coordinates through the accumulated matrix, normals through its normal transform)
// and drops the baked cores from their groups; mode bit 0 dissolves nested interior nodes so
// that their children hang directly under the nearest group or bin selector. With both bits the
// baking runs first, as a walk of its own. Mode bit 2 keeps every named node where it is, with
// its transform: children are attached to named nodes of a model.
//
// Every vertex and light stays where it was in the world. A matrix core is baked only when
// everything below it can take its matrix (shapes whose coordinates and normals are three
// floats, groups and interior nodes whose cores can be looked through); anything else below (a
// light, a kept or animated core, a skin, coordinates of another kind) keeps the core, and the
// accumulation starts again under it. A core whose matrix is the identity is dropped all the
// same.
//
// A node below the root is never changed in place: it is copied first and the copy takes its
// place in the parent, so sub-graphs shared with other graphs stay as they were. The root
// itself is changed in place, and only when the whole walk succeeded: a walk that fails (a
// graph nested too deep or looping back) leaves it as it was.
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XCloneAction.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class XGeoSet;
class XInteriorNode;
class XNode;

class XFlattenAction : public XAction
{
    ZEF_DECLARE_CLASS(XFlattenAction, XAction, "{d78a0348-014d-41e7-b239-7b90d814ea01}")
public:
    static constexpr uint32_t kDissolveNodes = 0x1;
    static constexpr uint32_t kBakeMatrices = 0x2;
    static constexpr uint32_t kKeepNamedNodes = 0x4;
    // A walk that visits more nodes than this (a graph that shares its parts over and over) is
    // stopped with E_FAIL.
    static constexpr uint32_t kMaxVisits = 1u << 18;

    ~XFlattenAction() override;

    // Baking first, then dissolving, when both mode bits are set.
    ZefResult Apply(XContainer* root) override;
    ZefResult PreApply(XContainer* root) override;
    ZefResult PostApply(XContainer* root) override;
    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    virtual ZefResult SetFlattenMode(uint32_t bits);
    virtual uint32_t GetFlattenMode() const { return m_mode; }

    // Handlers.
    static ZefResult FlattenNothing(XAction* action, XContainer* container);
    static ZefResult FlattenInterior(XAction* action, XContainer* node);
    static ZefResult FlattenBinGroup(XAction* action, XContainer* node);
    static ZefResult FlattenGroup(XAction* action, XContainer* node);
    static ZefResult FlattenShape(XAction* action, XContainer* shape);

private:
    // Walks a node's children: each is visited and kept, replaced by what its visit handed back,
    // or (when it dissolved) left out. With collect the node itself is dissolving: what it keeps
    // goes to the enclosing collection instead.
    ZefResult ProcessChildren(XInteriorNode* node, bool collect, std::vector<ZefPtr<XNode>>* kept, bool* changed);
    // An interior node or group: owner of a collection, dissolving, and its core.
    ZefResult FlattenNode(XInteriorNode* node, bool binGroup);
    // Hands back a copy of node with these children (and without its core), or changes the root
    // in place.
    ZefResult Finish(XInteriorNode* node, std::vector<ZefPtr<XNode>>& kept, bool changed, bool dropCore, bool atRoot);
    // Whether a node can take a matrix baked into it without moving anything in the world.
    bool Absorbs(XNode* node, uint32_t depth);
    bool ChildrenAbsorb(XInteriorNode* node, uint32_t depth);
    bool IsKeptNamed(const XNode* node) const;
    // The geometry with the current matrix baked into it (a copy, made once per matrix).
    ZefResult Baked(XGeoSet* geometry, ZefPtr<XContainer>* out);
    // A copy of a single node, its references shared with the original.
    ZefPtr<XContainer> CopyOf(XContainer* container);
    bool MatrixIsIdentity() const;
    void SetCurrentMatrix(const XMatrix43& matrix);
    ZefResult RunOnce(XContainer* root);

    ZefObjectBase* m_target = nullptr;
    uint32_t m_mode = 0;
    XMatrix43 m_matrix = XMatrix43::Identity;
    XMatrix43 m_normalMatrix = XMatrix43::Identity;
    bool m_atRoot = false;
    bool m_tooLargeReported = false;
    uint32_t m_visits = 0;
    // What the node just visited hands back: a node to put in its place, and whether it
    // dissolved into the enclosing collection.
    ZefPtr<XNode> m_replacement;
    bool m_dissolved = false;
    // The nodes gathered for each open collection, innermost last.
    std::vector<std::vector<ZefPtr<XNode>>> m_collections;
    std::unordered_map<const XNode*, int8_t> m_absorbs;
    std::map<std::pair<const XGeoSet*, std::vector<float>>, ZefPtr<XContainer>> m_baked;
    ZefPtr<XCloneAction> m_clone;
};
