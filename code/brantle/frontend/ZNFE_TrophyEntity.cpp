#include "code/brantle/frontend/ZNFE_TrophyEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/stats/TeamAwardsContainer.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "code/brantle/frontend/ZNFE_TrophyCabinetEntity.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Indexed by award; the value is the number at the end of the cup's mesh name, so several awards
// share a model.
constexpr uint32_t kCupModels[ZNFE_TrophyEntity::kAwardCount] = {1, 2, 3, 1, 3, 2, 1, 2, 3, 1, 3, 2, 1, 3, 2};
// Item names used in the action messages: the summary goes with a won award, the requirements with
// one not won.
constexpr const char* kSummaryItem = "ZNFE.TrophySummary";
constexpr const char* kRequirementsItem = "ZNFE.TrophyRequirements";
constexpr const char* kRequirementsList = "ZNFE.TrophyCabinetList";

// The text of a named string value; a missing one reads as the data reader's error text.
std::string TrophyText(const std::string& name)
{
    // The result code is ignored on purpose: whatever text the reader hands back is shown, and a
    // null becomes an empty string.
    const char* text = nullptr;
    (void)ZNGetDataString(name.c_str(), &text);
    return text != nullptr ? text : "";
}

} // namespace

uint32_t ZNFE_TrophyEntity::CupModelOf(uint32_t award)
{
    return award < kAwardCount ? kCupModels[award] : 0;
}

std::string ZNFE_TrophyEntity::ModelFor(uint32_t award, bool won)
{
    // Award 4, once won, gives "ZN.Mesh.Trophy3". The range check comes first, so CupModelOf's 0
    // never gets into a mesh name.
    if (!won || award >= kAwardCount)
        return kNoTrophyMesh;
    return "ZN.Mesh.Trophy" + std::to_string(CupModelOf(award));
}

ZNFE_TrophyEntity::ZNFE_TrophyEntity() = default;

ZNFE_TrophyEntity::~ZNFE_TrophyEntity()
{
    Shutdown();
}

void ZNFE_TrophyEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    m_Desc = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_TrophyDesc::sClass)
                 ? static_cast<ZNFE_TrophyDesc*>(descriptor)
                 : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

bool ZNFE_TrophyEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_TrophyEntity") == 0) ||
           ZNFE_BaseNavItem::IsA(className);
}

uint32_t ZNFE_TrophyEntity::GetAwardIndex() const
{
    // Without a descriptor this is one past the last award, which ModelFor and CupModelOf treat as
    // no award.
    return m_Desc != nullptr ? m_Desc->m_AwardIndex : kAwardCount;
}

bool ZNFE_TrophyEntity::HitTest(float x, float y) const
{
    if (m_Desc == nullptr)
        return false;
    const XVector3 at = ZNFE_PlaceItem(this).At;
    // As for the cabinet, Scale is half the width and height, and its sign is ignored.
    const float w = std::fabs(m_Desc->m_Scale.x);
    const float h = std::fabs(m_Desc->m_Scale.y);
    const float corners[4][2] = {
        {at.x - w, at.y + h}, {at.x + w, at.y + h}, {at.x + w, at.y - h}, {at.x - w, at.y - h}};
    return ZNFE_HitTestCorners(corners, x, y);
}

void ZNFE_TrophyEntity::Initialise()
{
    // Returns before the flag is set when there is no descriptor, so a later call can still
    // initialise the trophy.
    if (m_Desc == nullptr || m_Initialised != 0)
        return;
    m_Initialised = 1;
    // Not won is the default: an invalid award, a missing "Awards" container or one of another
    // class leaves it so.
    m_Won = 0;
    if (!IsValidAward()) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "Trophy " << GetItemName() << " names award " << GetAwardIndex() << ", past the last\n";
    } else {
        XContainer* found = nullptr;
        if (ZNGetDataContainer("Awards", &found) == S_OK && found != nullptr &&
            found->GetClass()->IsDerivedFrom(&TeamAwardsContainer::sClass)) {
            const auto* awards = static_cast<const TeamAwardsContainer*>(found);
            const uint32_t award = GetAwardIndex();
            // The count is tested before the element is read, so a container with fewer entries
            // than awards counts the rest as not won. The value is not refreshed until Initialise
            // runs again after a Shutdown.
            m_Won = award < awards->m_AwardsReceived.GetCount() && awards->m_AwardsReceived[award] != 0 ? 1 : 0;
        }
    }
    (void)CreateTrophyMesh(); // without a model the trophy keeps its state
}

ZefResult ZNFE_TrophyEntity::CreateTrophyMesh()
{
    if (m_Desc == nullptr)
        return E_FAIL;
    m_Mesh.Reset();
    // Model and locator are recorded before the check for a resource manager, so they are set even
    // when nothing can be drawn.
    m_Model = ModelFor(GetAwardIndex(), m_Won != 0);
    ZNFE_TrophyCabinetEntity* cabinet = ZNFE_TrophyCabinetEntity::GetCurrent();
    // Node names start at 1, so award 0 hangs on "locator1". An empty name means there is nothing
    // to attach to, and the attachment below is skipped.
    m_Locator = cabinet != nullptr && IsValidAward() ? "locator" + std::to_string(GetAwardIndex() + 1) : "";
    if (ZefGetExistingGraphicalResourceManager() == nullptr)
        return S_OK;
    // In the item's layer, where the menu's camera draws its meshes (and lights them).
    const SceneBinIndex bin = SceneBinIndex(std::clamp(GetDepth() + 30, 0, 254));
    if (ZefFailed(ZNSetGraphicalInstance(m_Model.c_str(), &m_Mesh, bin, kResourceKindMesh))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create trophy : " << m_Model.c_str() << "\n";
        // Emptying the holder makes later clip calls find no mesh and do nothing but record the
        // clip.
        m_Mesh.Reset();
        return E_FAIL;
    }
    (void)m_Mesh->SetScale(kModelScale, kModelScale, kModelScale, false); // looks only
    (void)m_Mesh->SetPosition(0.0f, 0.0f, 0.0f, false);                   // as above
    // A non-empty locator implies that cabinet is not null, which is why it is used here without
    // its own check. A failed attachment is only logged, and the trophy keeps its mesh.
    if (!m_Locator.empty() && cabinet->GetMesh() != nullptr &&
        ZefFailed(cabinet->GetMesh()->AttachChild(m_Mesh.Get(), m_Locator.c_str())))
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "Trophy " << m_Model.c_str() << " finds no cabinet node " << m_Locator.c_str() << "\n";
    FrontEndService* frontEnd = FrontEndService::GetInstance();
    if (frontEnd != nullptr)
        if (XDirectionalLight* light = frontEnd->GetMeshLight(bin))
            (void)ZNInstanceAs<XMeshInstance>(m_Mesh)->AddLight(light); // refused: drawn unlit
    return S_OK;
}

void ZNFE_TrophyEntity::PlayTrophyClip(const char* clip, bool loop)
{
    // Clip and loop flag are stored first, so they describe the wanted state even without a mesh.
    // The handle is not kept, because nothing here waits for a trophy clip to end.
    m_Clip = clip;
    m_ClipLooped = loop ? 1 : 0;
    int32_t handle = -1;
    if (XMeshInstance* mesh = ZNInstanceAs<XMeshInstance>(m_Mesh))
        (void)mesh->PlayAnim(clip, &handle, 1.0f, 0.0f, 0.0f, loop, false); // a model without it stands still
}

bool ZNFE_TrophyEntity::SetHighlighted(bool on)
{
    const bool changed = ZNFE_BaseNavItem::SetHighlighted(on);
    // Goes on only when the base reports a change, so repeating the same state does not post the
    // add or remove message twice.
    if (!changed || m_Desc == nullptr)
        return changed;
    // m_Won picks both the panel added on highlight and the one removed afterwards, so it must not
    // change while the trophy is highlighted; otherwise the wrong item would be removed.
    const bool won = m_Won != 0;
    const char* item = won ? kSummaryItem : kRequirementsItem;
    const std::string award = std::to_string(GetAwardIndex());
    if (on) {
        PlayTrophyClip(won ? "Cup_ON" : "Question_On", true);
        (void)ZNFE_PostActionMessage((std::string("ZNMsg.AddItem^") + item + "^ZNFE.TrophyCabinet").c_str());
        // Stays empty for an award not won: that panel gets its content from the list, and the
        // empty string replaces the previous trophy's summary.
        std::string stats;
        if (won)
            stats = TrophyText("Award.Summary." + award);
        else
            FillRequirementsList();
        (void)ZNSetDataString("ZNFE.TrophyStats", stats.c_str());
        (void)ZNSetDataString("ZNFE.TrophyName", TrophyText("Award.Name." + award).c_str());
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "FE trophy " << award.c_str() << (won ? " won" : " not won") << " shows " << item << "\n";
    } else {
        // The off clip plays once, unlike the looping on clip, and both texts are cleared so that
        // nothing stale remains.
        PlayTrophyClip(won ? "Cup_OFF" : "Question_Off", false);
        (void)ZNFE_PostActionMessage((std::string("ZNMsg.RemoveItem$") + item).c_str());
        (void)ZNSetDataString("ZNFE.TrophyName", "");
        (void)ZNSetDataString("ZNFE.TrophyStats", "");
    }
    return changed;
}

void ZNFE_TrophyEntity::FillRequirementsList()
{
    // Covers the whole rebuild of the list. Once TableOpenList has returned a list, each way out
    // of this method has to call EndEdit.
    DataResourceEdit guard;
    ZNFE_ListBoxContents* list = TableOpenList(kRequirementsList, &guard);
    if (list == nullptr)
        return;
    // The third row is the template: its second column carries the text.
    const ZNFE_ListBoxRows* source = list->m_Rows.GetCount() > kFixedRequirementRows ? list->m_Rows[2] : nullptr;
    // The text column must exist and be a string column before it is cloned, since the clone is
    // later cast without another check.
    if (source == nullptr || source->m_Columns.GetCount() < 2 || source->m_Columns[1] == nullptr ||
        !source->m_Columns[1]->GetClass()->IsDerivedFrom(&ZNFE_StringColumns::sClass)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "'" << kRequirementsList << "' has no requirement row\n";
        (void)guard.EndEdit();
        return;
    }
    // Cloned before the rows are trimmed, because the template is itself one of the rows removed.
    // The text column is cloned separately and taken out of the row clone, so that each new row
    // can be given a text column of its own.
    ZefPtr<XContainer> templateRow(XContainer::Clone(source));
    ZefPtr<XContainer> templateText(XContainer::Clone(source->m_Columns[1]));
    if (templateRow == nullptr || templateText == nullptr) {
        (void)guard.EndEdit();
        return;
    }
    (void)static_cast<ZNFE_ListBoxRows*>(templateRow.Get())->m_Columns.Remove(1);
    (void)list->m_Rows.Remove(kFixedRequirementRows, list->m_Rows.GetCount() - kFixedRequirementRows); // past 2: some
    const std::string award = std::to_string(GetAwardIndex());
    // The old requirement rows are gone by now, so highlighting again replaces them instead of
    // adding to them.
    for (uint32_t i = 0; i < kRequirementCount; ++i) {
        ZefPtr<XContainer> rowCopy(XContainer::Clone(templateRow.Get()));
        ZefPtr<XContainer> textCopy(XContainer::Clone(templateText.Get()));
        // A failed clone ends the filling early; the rows already appended stay, and the edit is
        // still closed below.
        if (rowCopy == nullptr || textCopy == nullptr)
            break;
        auto* row = static_cast<ZNFE_ListBoxRows*>(rowCopy.Get());
        auto* text = static_cast<ZNFE_StringColumns*>(textCopy.Get());
        // For award 4 the first row reads "Award.Requirement0.Award4".
        text->m_Text = XString(TrophyText("Award.Requirement" + std::to_string(i) + ".Award" + award).c_str());
        (void)row->m_Columns.Append(text);
        (void)list->m_Rows.Append(row);
    }
    (void)guard.EndEdit();
}

void ZNFE_TrophyEntity::Shutdown()
{
    if (m_Initialised == 0)
        return;
    // Clearing the flag lets Initialise run again, which reads the award state afresh and rebuilds
    // the mesh.
    m_Initialised = 0;
    m_Mesh.Reset();
}
