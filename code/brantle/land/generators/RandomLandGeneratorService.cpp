/*
 * Gives the random landscape generators their shared tools: random draws, placement tests, growth
 * along connectors, set loading, previews and the hand-over to land. A theme loads its sets on the
 * initialise message, GenerateCurrentLandscape has it lay out pieces, and FinaliseCurrentLandscape
 * turns them into frames under m_Root. Placed pieces keep their boxes in m_BoxLists, against which
 * CanPlace tests the next. Positions are in layout units until m_Scale turns them into world
 * units. Fail marks the whole generator: no piece can be placed after it, and m_Root is dropped at
 * the end.
 */
#include "code/brantle/land/generators/RandomLandGeneratorService.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/LandGeometry.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/generators/LandPreviewModels.h"
#include "code/brantle/land/generators/PieceSetFile.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cmath>

namespace {

// The generator constructed last, as a plain pointer that owns nothing. Retire clears it only
// while it still points at the one going, so an old generator can die after its successor was
// made.
RandomLandGeneratorService* gCurrentLandscapeGenerator = nullptr;

// SaveHeights writes indices 0 to 9999, so this must be at least 10000.
constexpr int32_t kSavedHeightCount = kHeightmapSamples;
// A piece's origin keeps this far inside the world box in x and z (generator units).
constexpr float kGeneratorEdgeMargin = 15.0f;
constexpr float kWorldHalfWidth = 1500.0f;
// Box pairs one generation may test: sound piece sets need a few million at most; hostile ones
// (hundreds of templates with dozens of connectors and boxes each) would otherwise run for hours.
constexpr uint64_t kMaxPlacementWork = 50000000;
// A set's light version, laid out with: "<name>STRIP".
constexpr const char* kStripSuffix = "STRIP";

bool GeneratorFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

XMatrix43 GeneratorTransform(const XVector3& orientation, const XVector3& position)
{
    XMatrix43 m;
    m.R = RotationFromOrientation(orientation);
    m.T = position;
    return m;
}

} // namespace

ZEF_IMPLEMENT_CLASS(RandomLandGeneratorService, Service)

RandomLandGeneratorService::RandomLandGeneratorService()
{
    gCurrentLandscapeGenerator = this;
    // The pieces are drawn at kPieceSetWorldUnits to a layout unit on land of the scale 1: land
    // drawn larger ("Land.OverrideScale") takes its random landscapes with it.
    const float scale = GetLandScale() * kPieceSetWorldUnits;
    // A scale that is no number fails both comparisons and so ends in Fail as well.
    if (scale >= 0.01f && scale <= 1000.0f)
        m_Scale = scale;
    else
        Fail("the land scale \"Land.OverrideScale\" puts a layout unit outside 0.01 to 1000 world units");
    m_SavedHeights.Allocate(kSavedHeightCount, "saved heights");
    m_SavedCells.Allocate(kSavedHeightCount, "saved cells");
}

RandomLandGeneratorService::~RandomLandGeneratorService()
{
    Retire();
}

void RandomLandGeneratorService::Retire()
{
    if (gCurrentLandscapeGenerator == this)
        gCurrentLandscapeGenerator = nullptr;
}

// Loading waits for the initialise message because LoadPieceSets is virtual and would not reach
// the theme from this constructor. A set that does not load still gives S_OK: the task lives on
// with empty land. ResetPlacements is virtual too, so it runs at clean-up, before the theme's part
// is destroyed.
ZefResult RandomLandGeneratorService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        StartPreview();
        if (!LoadPieceSets())
            Fail("a piece set did not load");
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        Retire();
        m_Preview.Reset(); // a child task: it goes with this one
        ResetPlacements();
        return Service::HandleMessage(message);
    }
    return Service::HandleMessage(message);
}

void RandomLandGeneratorService::StartPreview()
{
    // The statue landscape is assembled at the match's start and never shown turning. The
    // preview is graphics: a program without its class (a headless match) has none.
    if (BuildsWhenFinalised())
        return;
    if (ZefClass* cls = ZefFindClassByName("RandomLandPreviewGraphicEntity")) {
        ZefPtr<BaseTask> preview(static_cast<BaseTask*>(cls->CreateInstance()));
        if (preview && ZNAddChildEntity(this, preview.Get()) != kNoTask)
            m_Preview = preview;
    }
}

void RandomLandGeneratorService::StopPreview()
{
    if (!m_Preview)
        return;
    // This second reference keeps the task alive through RemoveTask once m_Preview is empty.
    const ZefPtr<BaseTask> preview = m_Preview;
    m_Preview.Reset();
    (void)preview->RemoveTask(); // a preview that never ran has nothing to remove
}

int32_t RandomLandGeneratorService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZefPtr<RandomLandGeneratorService> CreateLandGenerator(const ZefGuid& classGuid)
{
    // The class is looked up first: an unknown GUID or a class of another kind makes nothing.
    ZefCore* core = ZefGetCore();
    ZefClass* cls = core != nullptr ? core->FindClass(classGuid) : nullptr;
    if (cls == nullptr || !cls->IsDerivedFrom(&RandomLandGeneratorService::sClass)) {
        ZefReportErrorF("***Error: Random landscape: no landscape generator class has the GUID asked for\n");
        return ZefPtr<RandomLandGeneratorService>();
    }
    // A new object starts unowned: the holder takes the first reference.
    return ZefPtr<RandomLandGeneratorService>(
        static_cast<RandomLandGeneratorService*>(core->CreateInstance(classGuid)));
}

RandomLandGeneratorService* GetCurrentLandscapeGenerator()
{
    return gCurrentLandscapeGenerator;
}

void RandomLandGeneratorService::Fail(const char* what)
{
    if (!m_Failed)
        ZefReportErrorF("***Error: Random landscape: %s; the landscape is empty\n", what);
    m_Failed = true;
}

// Takes two steps of a linear congruential generator and mixes the upper half of the second into
// the lower half of the first, since the low bits of such a generator repeat quickly and Fraction
// reads only those. From m_State 0, s1 is 12345, s2 is 3554416254, s2 >> 16 is 54236 and the
// result is 58341. The sequence depends on the arithmetic wrapping at 32 bits.
uint32_t RandomLandGeneratorService::Random()
{
    const uint32_t s1 = m_State * 1103515245u + 12345u;
    const uint32_t s2 = s1 * 1103515245u + 12345u;
    m_State = s2;
    const uint32_t result = s1 ^ (s2 >> 16);
    // Two machines that draw differently part here first.
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogUnsigned("RandomLandGeneratorService", 59, "RLG", result, true);
    return result;
}

// Runs from 0 to 65535/65536 and never reaches 1: a draw of 58341 gives about 0.890. Sixteen bits
// fit a float exactly, so nothing rounds up.
float RandomLandGeneratorService::Fraction()
{
    return float(Random() & 0xFFFFu) / 65536.0f;
}

// Draws even for an n of 0, so the sequence moves on by one number whatever n is.
uint32_t RandomLandGeneratorService::Pick(uint32_t n)
{
    const uint32_t r = Random();
    return n == 0 ? 0 : r % n;
}

HeightmapLogicEntity* RandomLandGeneratorService::Heightmap() const
{
    return GetHeightmapLogicEntity();
}

void RandomLandGeneratorService::ClearPlacements(PlacementList* placements)
{
    placements->clear();
}

void RandomLandGeneratorService::ResetPlacements()
{
    m_BoxLists.Boxes.clear();
    m_BoxLists.Owners.clear();
}

bool RandomLandGeneratorService::CheckAbort()
{
    if (m_Abort == 0)
        return false;
    *ZefGetLog() << "Aborting current landscape generation."
                 << "\r\n";
    return true;
}

// Tells whether the piece fits here: its origin clear of the world's edge and its boxes clear of
// the placed ones, those of the ignored owner left out. Nothing is recorded as placed; the callers
// construct a TemplatePlacement with m_BoxLists for that.
bool RandomLandGeneratorService::CanPlace(ZNTemplate* tmpl, const XVector3& position, const XVector3& orientation,
                                          const TemplatePlacement* ignore)
{
    // A piece whose place is no number is never placed (the test below would let it pass).
    if (tmpl == nullptr || !GeneratorFinite(position) || !GeneratorFinite(orientation))
        return false;
    // The world's half width in layout units. With m_Scale 10 it is 150, so x and z must lie
    // between -135 and 135. Only the origin is held to this, not the boxes.
    const float half = kWorldHalfWidth / m_Scale;
    if (position.x + half < kGeneratorEdgeMargin || position.z + half < kGeneratorEdgeMargin ||
        half - position.x < kGeneratorEdgeMargin || half - position.z < kGeneratorEdgeMargin)
        return false;
    if (m_Failed)
        return false;
    const TemplatePlacement candidate(tmpl, position, orientation, "", nullptr);
    // Charged before the tests, as if all pairs were tried: 4 boxes against 100 placed ones add
    // 401. The extra 1 makes a test against an empty land count too. The total runs on from call
    // to call.
    m_PlacementWork += uint64_t(candidate.GetBoxes().size()) * m_BoxLists.Boxes.size() + 1;
    if (m_PlacementWork > kMaxPlacementWork) {
        Fail("the piece sets ask for more placement tests than a landscape may take");
        return false;
    }
    for (size_t i = 0; i < m_BoxLists.Boxes.size(); ++i) {
        // A network game's link is serviced through a long build; what it hears may abort it.
        if (ZNServicePump pump = ZNGetNetworkPump())
            pump(uint32_t(ZefGetTimeMs()));
        if (CheckAbort())
            return true;
        // A piece meets its owner at the connector, so their boxes may overlap there.
        if (m_BoxLists.Owners[i] == ignore)
            continue;
        for (const std::unique_ptr<OrientedBox>& box : candidate.GetBoxes())
            if (OrientedBoxesOverlap(*m_BoxLists.Boxes[i], *box))
                return false;
    }
    return true;
}

// Connectors and Owners are parallel lists: entry i of one belongs to entry i of the other, and
// both must change together. The owner is a plain pointer, so no entry may be used once its
// placement is gone. Connectors without the open flag are entered as well; GrowPieces passes over
// them.
void RandomLandGeneratorService::AddOpenConnectors(TemplatePlacement* placement, OpenConnectorLists* lists,
                                                   const ZNLumpConnector* skip)
{
    ZNTemplate* tmpl = placement->GetTemplate();
    if (tmpl == nullptr)
        return;
    for (uint32_t i = 0; i < tmpl->m_Connectors.GetCount(); ++i) {
        ZNLumpConnector* connector = tmpl->m_Connectors[i];
        if (connector == nullptr || connector == skip)
            continue;
        lists->Connectors.push_back(connector);
        lists->Owners.push_back(placement);
    }
}

// Finds where a piece must stand for its own connector to coincide with the open one on the placed
// owner. The transforms apply from left to right: undo the own connector, apply the open one,
// apply the owner. Without turns, an owner at x 10 with its connector at 5 and an own connector at
// 2 gives 10 + 5 - 2 = 13.
void RandomLandGeneratorService::ComputeAttachTransform(const ZNLumpConnector& open, const TemplatePlacement& owner,
                                                        const ZNLumpConnector& own, XVector3* position,
                                                        XVector3* orientation) const
{
    const XMatrix43 c = GeneratorTransform(open.m_Orientation, open.m_Position);
    const XMatrix43 o = GeneratorTransform(owner.GetOrientation(), owner.GetPosition());
    const XMatrix43 t = GeneratorTransform(own.m_Orientation, own.m_Position);
    XMatrix43 inverse;
    // A connector transform that cannot be inverted counts as sitting unturned at the piece's
    // origin.
    if (ZefFailed(inverse.Inverse(t)))
        inverse.SetIdentity();
    XMatrix43 p;
    p.Multiply(inverse, c);
    p.Multiply(p, o);
    *position = p.T;
    *orientation = OrientationFromAxes(p.R);
}

// Plants a root when the connector list is empty, then joins at most one more piece a round. With
// 15 rounds a fresh group has up to 16 pieces; with 0 it is the root alone. The lists keep what is
// left, so a later call with connectors still in them grows on from there and ignores the position
// and orientation given.
void RandomLandGeneratorService::GrowPieces(PlacementList* placements, OpenConnectorLists* lists, ZNTemplateSet* set,
                                            uint32_t rounds, const XVector3& position, const XVector3& orientation,
                                            const char* name)
{
    if (set == nullptr)
        return;
    std::vector<ZNTemplate*> roots, others;
    for (uint32_t i = 0; i < set->m_Templates.GetCount(); ++i)
        if (ZNTemplate* t = set->m_Templates[i])
            (t->m_RandomRoot ? roots : others).push_back(t);

    if (lists->Connectors.empty()) {
        Shuffle(&roots);
        ZNTemplate* taken = nullptr;
        for (ZNTemplate* root : roots) {
            if (CheckAbort() || CanPlace(root, position, orientation, nullptr)) {
                taken = root;
                break;
            }
        }
        if (taken == nullptr)
            return;
        placements->push_back(std::make_unique<TemplatePlacement>(taken, position, orientation, name, &m_BoxLists));
        AddOpenConnectors(placements->back().get(), lists, nullptr);
    }
    m_Abort = 0;

    for (uint32_t round = 0; round < rounds; ++round) {
        if (CheckAbort())
            return;
        Shuffle(&others);
        ShufflePair(lists);
        bool attached = false;
        for (size_t ci = 0; ci < lists->Connectors.size() && !attached && !m_Failed; ++ci) {
            // Refers to the connector itself, not to its slot in the list, so it stays valid while
            // the list grows or shifts.
            const ZNLumpConnector& open = *lists->Connectors[ci];
            if ((open.m_Flags & kOpenConnector) == 0)
                continue;
            // The open flag marks the waiting side. The joining side has the same kind without the
            // flag: an open "LUMP" takes a plain "LUMP".
            const uint32_t kind = open.m_Flags & ~kOpenConnector;
            TemplatePlacement* owner = lists->Owners[ci];
            for (size_t ti = 0; ti < others.size() && !attached; ++ti) {
                ZNTemplate* tmpl = others[ti];
                for (uint32_t k = 0; k < tmpl->m_Connectors.GetCount() && !attached; ++k) {
                    const ZNLumpConnector* own = tmpl->m_Connectors[k];
                    if (own == nullptr || own->m_Flags != kind)
                        continue;
                    XVector3 p, o;
                    ComputeAttachTransform(open, *owner, *own, &p, &o);
                    if (!CanPlace(tmpl, p, o, owner))
                        continue;
                    placements->push_back(std::make_unique<TemplatePlacement>(tmpl, p, o, name, &m_BoxLists));
                    owner->ClearLeaf();
                    // New entries go to the end, so ci still names the connector just used when
                    // the lines below erase it.
                    AddOpenConnectors(placements->back().get(), lists, nullptr);
                    lists->Connectors.erase(lists->Connectors.begin() + std::ptrdiff_t(ci));
                    lists->Owners.erase(lists->Owners.begin() + std::ptrdiff_t(ci));
                    attached = true;
                }
            }
        }
        // The open connectors were all tried with all the templates, and another round would only
        // change the order, so growth ends at the first round that adds nothing.
        if (!attached || m_Failed)
            return;
    }
}

// Removes pieces that have an open connector of this kind and nothing attached to them. A piece
// that served as owner is no leaf and stays. Nothing here makes it a leaf again when what hung on
// it is pruned, so removal does not work its way back along a chain.
void RandomLandGeneratorService::PruneUnattached(PlacementList* placements, OpenConnectorLists* lists, uint32_t kind)
{
    const uint32_t open = kind | kOpenConnector;
    // A removal shifts both lists, so the search starts over. It ends because each removal takes
    // at least one connector out.
    for (bool removed = true; removed;) {
        removed = false;
        for (size_t i = 0; i < lists->Connectors.size(); ++i) {
            TemplatePlacement* victim = lists->Owners[i];
            if (lists->Connectors[i]->m_Flags != open || !victim->IsLeaf())
                continue;
            // Runs backwards, so erasing entry k does not move those still to be visited. The
            // victim's entries and boxes must all go before the erase below destroys it.
            for (size_t k = lists->Connectors.size(); k-- > 0;)
                if (lists->Owners[k] == victim) {
                    lists->Connectors.erase(lists->Connectors.begin() + std::ptrdiff_t(k));
                    lists->Owners.erase(lists->Owners.begin() + std::ptrdiff_t(k));
                }
            victim->RemoveBoxesFrom(&m_BoxLists);
            for (size_t p = 0; p < placements->size(); ++p)
                if ((*placements)[p].get() == victim) {
                    placements->erase(placements->begin() + std::ptrdiff_t(p));
                    break;
                }
            removed = true;
            break;
        }
    }
}

// Places a single piece without needing a connector and raises a hill under it. The position is in
// layout units for both. On a refusal no piece, connector or hill is added.
bool RandomLandGeneratorService::PlacePieceAt(PlacementList* placements, OpenConnectorLists* lists, ZNTemplate* tmpl,
                                              const XVector3& position, const XVector3& orientation, float wobble0,
                                              float wobble1, float radius, float jitter, float wobble)
{
    if (!CanPlace(tmpl, position, orientation, nullptr))
        return false;
    placements->push_back(std::make_unique<TemplatePlacement>(tmpl, position, orientation, "", &m_BoxLists));
    RaiseHill(position, radius, 0.0f, wobble0, wobble1, jitter, wobble);
    AddOpenConnectors(placements->back().get(), lists, nullptr);
    return true;
}

// Swaps both lists with the same j, so each connector keeps its owner. For 3 entries the picks are
// out of 3, 2 and 1; the last changes nothing but still draws a number.
void RandomLandGeneratorService::ShufflePair(OpenConnectorLists* lists)
{
    const uint32_t n = uint32_t(lists->Connectors.size());
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = i + Pick(n - i);
        std::swap(lists->Connectors[i], lists->Connectors[j]);
        std::swap(lists->Owners[i], lists->Owners[j]);
    }
}

// Numbers the templates from the running counter, so sets loaded in a row share one run of
// numbers. With at most 256 templates a set, four sets reach 1023, well inside int16_t. The slot
// stays empty unless the load succeeded.
bool RandomLandGeneratorService::LoadPieceSet(const char* name, ZefPtr<ZNTemplateSet>* slot)
{
    *slot = ZefPtr<ZNTemplateSet>();
    ZefPtr<ZNTemplateSet> set;
    if (ZefFailed(LoadPieceSetFile(name, &set)))
        return false;
    for (uint32_t i = 0; i < set->m_Templates.GetCount(); ++i)
        if (ZNTemplate* t = set->m_Templates[i])
            t->m_Complexity = int16_t(m_TemplateCounter++);
    *slot = set;
    return true;
}

// The numbers go on from those of the target. PieceSetFault refuses null entries, so number and
// index stay equal if the count began at 0 with the target's first set.
bool RandomLandGeneratorService::AppendPieceSet(const char* name, ZNTemplateSet* target)
{
    ZefPtr<ZNTemplateSet> set;
    if (target == nullptr || !LoadPieceSet(name, &set))
        return false;
    for (uint32_t i = 0; i < set->m_Templates.GetCount(); ++i)
        if (ZNTemplate* t = set->m_Templates[i])
            (void)target->m_Templates.Append(t);
    return true;
}

void RandomLandGeneratorService::NewGeneratorRoot()
{
    m_Root = ZefPtr<LandFrameStore>(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
}

void RandomLandGeneratorService::AddLandFrameStore(const TemplatePlacement& placement, const ZNTemplateSet* full)
{
    // The land of the full-detail template of the placement's number (the STRIP template laid out
    // carries none of its own).
    ZNTemplate* source = placement.GetTemplate();
    if (full != nullptr) {
        const int32_t number = placement.GetTemplateNumber();
        // The number is an index into the full list. It is tested against 0 before the cast, which
        // would turn -1 into a huge index.
        source = number >= 0 && uint32_t(number) < full->m_Templates.GetCount() ? full->m_Templates[uint32_t(number)]
                                                                                : nullptr;
        if (source == nullptr) {
            Fail("a piece laid out has no full-detail template of its number");
            return;
        }
    }
    if (!m_Root)
        NewGeneratorRoot();
    ZefPtr<LandFrameStore> store(static_cast<LandFrameStore*>(LandFrameStore::sClass.CreateInstance()));
    store->m_Name = placement.GetName().c_str();
    store->XNode::m_Name = placement.GetName().c_str();
    // The landscape multiplies every stored place (and frame) by the land scale, which is the
    // rest of the generator's scale.
    store->m_Position = placement.GetPosition() * kPieceSetWorldUnits;
    store->m_Orientation = placement.GetOrientation();
    store->m_Scale = {1.0f, 1.0f, 1.0f};
    store->m_XSize = store->m_YSize = store->m_ZSize = 1;
    store->m_Voxels.Edit(1)[0] = 0;
    float* heights = store->m_HeightMap.Edit(4);
    for (int i = 0; i < 4; ++i)
        heights[i] = 0.0f;
    for (MFieldArray<ZnVector2f>* offsets : {&store->m_EdgeOffset1, &store->m_EdgeOffset2}) {
        ZnVector2f* o = offsets->Edit(2);
        o[0] = o[1] = {0.0f, 0.0f};
    }
    if (source != nullptr)
        if (LandFrameStore* outline = source->GetOutline())
            (void)store->AddChild(outline);
    (void)m_Root->AddChild(store.Get());
}

// m_StripTemplates is the running total, not this set's count: sets of 10 and 5 templates leave
// 10, then 15.
bool RandomLandGeneratorService::LoadStripPieceSet(const char* name, ZefPtr<ZNTemplateSet>* slot)
{
    const bool loaded = LoadPieceSet((std::string(name) + kStripSuffix).c_str(), slot);
    m_StripTemplates = m_TemplateCounter;
    return loaded;
}

bool RandomLandGeneratorService::AppendStripPieceSet(const char* name, ZNTemplateSet* target)
{
    const bool loaded = AppendPieceSet((std::string(name) + kStripSuffix).c_str(), target);
    m_StripTemplates = m_TemplateCounter;
    return loaded;
}

// Builds one list from the full sets, the first loaded directly and the others appended. The names
// must come in the order their STRIP sets were loaded: only the total is compared, so swapped
// names would pass and give pieces the wrong land.
ZefPtr<ZNTemplateSet> RandomLandGeneratorService::LoadFullPieceSets(std::initializer_list<const char*> names)
{
    m_TemplateCounter = 0;
    ZefPtr<ZNTemplateSet> full;
    bool loaded = true;
    for (const char* name : names)
        loaded = loaded && (full ? AppendPieceSet(name, full.Get()) : LoadPieceSet(name, &full));
    if (!loaded || !full) {
        Fail("a full piece set did not load");
        return ZefPtr<ZNTemplateSet>();
    }
    // A STRIP set and its full set are one list of pieces: the numbers must name the same ones.
    if (full->m_Templates.GetCount() != m_StripTemplates) {
        ZefReportErrorF("***Error: Random landscape: the full piece sets hold %u templates where their STRIP sets "
                        "hold %u\n",
                        full->m_Templates.GetCount(), m_StripTemplates);
        Fail("the full piece sets do not match their STRIP sets");
        return ZefPtr<ZNTemplateSet>();
    }
    return full;
}

void RandomLandGeneratorService::FinaliseFromFullSets(std::initializer_list<const char*> names,
                                                      std::initializer_list<const PlacementList*> lists)
{
    NewGeneratorRoot();
    ZefPtr<ZNTemplateSet> full;
    // Zero means the sets were handed in, as by UsePieceSets; the full list stays null and the
    // placed templates supply the land.
    if (m_StripTemplates != 0) {
        full = LoadFullPieceSets(names);
        if (!full) {
            ResetPlacements();
            return;
        }
    }
    for (const PlacementList* list : lists)
        for (const std::unique_ptr<TemplatePlacement>& placement : *list)
            AddLandFrameStore(*placement, full.Get());
    // This may clear the very placements the lists point at, so it must come after the loop.
    ResetPlacements();
}

void RandomLandGeneratorService::CreatePreviewInstances(PlacementList* placements)
{
    auto* models = dynamic_cast<LandPreviewModels*>(m_Preview.Get());
    if (models == nullptr || !models->HasModelRoot())
        return;
    for (const std::unique_ptr<TemplatePlacement>& placement : *placements) {
        ZNTemplate* tmpl = placement->GetTemplate();
        if (tmpl == nullptr || tmpl->m_PreviewName.GetText()[0] == '\0')
            continue;
        // The model stands where the piece's land will: the preview's root holds the land in world
        // units, the landscape scale times the layout's.
        const XMatrix3 r = placement->GetRotation();
        const XVector3& p = tmpl->m_PreviewPos;
        const XVector3 turned = {p.x * r.m[0][0] + p.y * r.m[1][0] + p.z * r.m[2][0],
                                 p.x * r.m[0][1] + p.y * r.m[1][1] + p.z * r.m[2][1],
                                 p.x * r.m[0][2] + p.y * r.m[1][2] + p.z * r.m[2][2]};
        // The model's offset and the piece's position are both in layout units and are scaled
        // together: an offset of 1 on a piece at 4 with m_Scale 10 stands at 50.
        const XVector3 at = (turned + placement->GetPosition()) * m_Scale;
        XMatrix3 turn;
        turn.Multiply(RotationFromOrientation(tmpl->m_PreviewOrientation), r);
        const XVector3 angles = OrientationFromAxes(turn);
        const XVector3 size = tmpl->m_PreviewScale * m_Scale;
        if (!GeneratorFinite(at) || !GeneratorFinite(angles) || !GeneratorFinite(size))
            continue; // a piece of broken data shows nothing
        XGraphicalInstanceCore* made = nullptr;
        if (ZefFailed(models->MakePieceModel(tmpl->m_PreviewName.GetText(), at, angles, size, &made)) ||
            made == nullptr) {
            placement->SetPreviewInstance(nullptr); // the creation says why
            continue;
        }
        ZefPtr<XGraphicalInstanceCore> instance;
        instance.Attach(made);
        placement->SetPreviewInstance(instance.Get());
    }
}

void RandomLandGeneratorService::ReleasePreviewInstances(PlacementList* placements)
{
    for (const std::unique_ptr<TemplatePlacement>& placement : *placements)
        placement->SetPreviewInstance(nullptr);
}

void RandomLandGeneratorService::SaveHeights()
{
    HeightmapLogicEntity* heightmap = Heightmap();
    if (!m_SavedHeights.HasStorage() || !m_SavedCells.HasStorage())
        return;
    // Stored row by row: i of 3 and j of 2 go to index 203. Without a heightmap the copy is all
    // zeros.
    for (uint32_t j = 0; j < 100; ++j)
        for (uint32_t i = 0; i < 100; ++i)
            m_SavedHeights[int32_t(i + 100 * j)] = heightmap != nullptr ? heightmap->GetHeight(i, j) : 0.0f;
    m_SavedCells.Fill(0);
}

// Scales the point to world units and passes the radius on unscaled. A point already in world
// units must go straight to AddHill instead.
void RandomLandGeneratorService::RaiseHill(const XVector3& point, float radius, float material, float wobble0,
                                           float wobble1, float jitter, float wobble)
{
    if (HeightmapLogicEntity* heightmap = Heightmap())
        heightmap->AddHill(point * m_Scale, radius, material, wobble0, wobble1, jitter, wobble);
}

void RandomLandGeneratorService::RebuildHeightmapGraphics()
{
    if (HeightmapLogicEntity* heightmap = Heightmap())
        heightmap->RebuildGraphics();
}

// Moves the points so that the middle of their extent in x and z is at 0; heights stay. It is the
// middle of the extremes, not the mean: x values of 10, 12 and 30 become -10, -8 and 10.
void RandomLandGeneratorService::CentreScatter(std::vector<XVector3>* points)
{
    if (points->empty())
        return;
    float lowX = (*points)[0].x, highX = lowX, lowZ = (*points)[0].z, highZ = lowZ;
    for (const XVector3& p : *points) {
        lowX = std::min(lowX, p.x);
        highX = std::max(highX, p.x);
        lowZ = std::min(lowZ, p.z);
        highZ = std::max(highZ, p.z);
    }
    const float midX = (lowX + highX) / 2.0f, midZ = (lowZ + highZ) / 2.0f;
    for (XVector3& p : *points) {
        p.x -= midX;
        p.z -= midZ;
    }
}

// The range is 5 degrees in radians, so x and z tilt up to 2.5 degrees either way while yaw takes
// a full turn. Separate statements fix the order of the three draws.
XVector3 RandomLandGeneratorService::DrawTilt()
{
    constexpr float kTiltRange = 0.08726647f;
    const float fb = Fraction();
    const float yaw = Fraction() * 6.2831855f;
    const float fa = Fraction();
    return {kTiltRange * (fa - 0.5f), yaw, kTiltRange * (fb - 0.5f)};
}

// Heights are cleared for a failed generator too, so no earlier hills remain under its empty land.
void GenerateCurrentLandscape()
{
    RandomLandGeneratorService* generator = gCurrentLandscapeGenerator;
    if (generator == nullptr)
        return;
    generator->m_Busy = 1;
    HeightmapLogicEntity* heightmap = GetHeightmapLogicEntity();
    if (heightmap != nullptr)
        heightmap->ClearHeights();
    if (!generator->m_Failed)
        generator->Generate();
    if (heightmap != nullptr)
        for (int i = 0; i < 1000; ++i)
            (void)heightmap->Update(0);
    generator->m_Busy = 0;
}

void FinaliseCurrentLandscape()
{
    RandomLandGeneratorService* generator = gCurrentLandscapeGenerator;
    if (generator == nullptr || generator->m_Finalised != 0)
        return;
    // Set before the work, so a second call does nothing even after a failure. m_Failed is read
    // again below because FinaliseLandscape can itself fail.
    generator->m_Finalised = 1;
    if (!generator->m_Failed)
        generator->FinaliseLandscape();
    // A generator whose data broke leaves the empty land.
    if (generator->m_Failed)
        generator->m_Root = ZefPtr<LandFrameStore>();
}
