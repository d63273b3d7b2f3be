/*
 * Shows a flag mesh whose cloth wears a picture found by record name, and turns highlight and
 * selection into waving, border frames and posted messages. SetDescription must come before
 * Initialise, which makes the mesh, starts the clip, hooks the text value and loads the first
 * picture; after Shutdown, Initialise can run again. A picture travels from the descriptor's
 * FlagID through ShowFlagImage and PictureOf to LoadPicture. StartWaving, StopWaving and Update
 * share m_Waving and m_WaveHandle, and Update clears them once a clip has run out.
 */
#include "code/brantle/frontend/ZNFE_FlagObjectEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "code/brantle/frontend/ZNFE_MenuMessages.h"
#include "code/brantle/graphics/FlagModel.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void FlagPost(const MFieldArray<XString>& list)
{
    if (list.GetCount() > 0)
        (void)ZNFE_PostActionMessages(list.GetData(), list.GetCount());
}

// Holds the bin within 0 to 254: a depth of 240 plus the 31 added by Initialise makes 271, which
// becomes 254.
SceneBinIndex FlagBin(int32_t bin)
{
    return SceneBinIndex(std::clamp(bin, 0, 254));
}

// The kind is checked because the cast is valid only for a mesh. An empty holder or another kind
// of instance gives null.
XMeshInstance* FlagMesh(const GraphicalInstanceHolder& holder)
{
    return holder && holder->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(holder.Get()) : nullptr;
}

// The item's origin: its own place and those of the items above it.
XVector3 FlagOrigin(const ZNFE_BaseItem* item)
{
    // Positions are relative to the parent, so they add up: an item at 10, 5 inside one at 100, 50
    // lies at 110, 55. An ancestor without a graphical descriptor adds nothing, and the walk goes
    // on past it.
    XVector3 at{0.0f, 0.0f, 0.0f};
    for (const ZNFE_BaseItem* i = item; i != nullptr; i = i->GetParent()) {
        ZNFE_BaseItemDesc* d = i->GetDescription();
        if (d != nullptr && d->GetClass()->IsDerivedFrom(&ZNFE_BaseGfxItemDesc::sClass))
            at = at + static_cast<ZNFE_BaseGfxItemDesc*>(d)->m_Position;
    }
    return at;
}

} // namespace

// Every layer other than 0 gets the same name, so layers 1 and 2 share one bitmap.
const char* ZNFE_FlagObjectEntity::PlaceholderFor(int32_t layer)
{
    return layer != 0 ? "ZNFE.FlagPlaceholder1" : "ZNFE.FlagPlaceholder0";
}

ZNFE_FlagObjectEntity::ZNFE_FlagObjectEntity() = default;

ZNFE_FlagObjectEntity::~ZNFE_FlagObjectEntity()
{
    // Does nothing if the item was never initialised or OnRemoved has already shut it down.
    Shutdown();
}

void ZNFE_FlagObjectEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // A descriptor of another class leaves m_Desc null; the item then makes no mesh, takes no hit
    // and handles no input.
    m_Desc = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_FlagObjectDesc::sClass)
                 ? static_cast<ZNFE_FlagObjectDesc*>(descriptor)
                 : nullptr;
    ZNFE_BaseNavItem::SetDescription(descriptor);
}

bool ZNFE_FlagObjectEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_FlagObjectEntity") == 0) ||
           ZNFE_BaseNavItem::IsA(className);
}

// The scale is a half size: an origin of 100 and a scale of 40 cover x from 60 to 140. Taking
// absolute values keeps the corners in the same order for a mirrored item. The mesh's own offset,
// m_FlagPosition, does not move the hit area.
bool ZNFE_FlagObjectEntity::HitTest(float x, float y) const
{
    if (m_Desc == nullptr)
        return false;
    const XVector3 at = FlagOrigin(this);
    const float w = std::fabs(m_Desc->m_Scale.x);
    const float h = std::fabs(m_Desc->m_Scale.y);
    const float corners[4][2] = {
        {at.x - w, at.y + h}, {at.x + w, at.y + h}, {at.x + w, at.y - h}, {at.x - w, at.y - h}};
    return ZNFE_HitTestCorners(corners, x, y);
}

int32_t ZNFE_FlagObjectEntity::HandleInput(const TaskMessage* message)
{
    if (!IsSelectable() || m_Desc == nullptr)
        return 1;
    using M = ZNFE_MenuMessage;
    const M kind = ZNFE_ClassifyMenuMessage(message);
    // A left press is taken without looking at its point or at the highlight, so the caller
    // decides that the press belongs to this item.
    if (kind != M::Select && kind != M::LeftMousePressed)
        return 1;
    PlayActivation();
    FlagPost(m_Desc->m_Messages_Selected);
    return 0;
}

bool ZNFE_FlagObjectEntity::SetHighlighted(bool on)
{
    const bool changed = ZNFE_BaseNavItem::SetHighlighted(on);
    if (changed && m_Desc != nullptr) {
        if (on) {
            FlagPost(m_Desc->m_Messages_Highlighted);
            // A clip still running out from an earlier highlight is not started twice. When it
            // ends, Update starts a new one if the item is still highlighted.
            if (m_Waving == 0)
                StartWaving();
        } else {
            // Only the looping ends here, so the cloth finishes its movement instead of stopping
            // midway.
            StopWaving(false);
        }
    }
    UpdateFrames();
    return changed;
}

void ZNFE_FlagObjectEntity::SetEnabled(bool on)
{
    ZNFE_BaseNavItem::SetEnabled(on);
    UpdateFrames();
}

// Disabled wins over highlighted. It reads the base's state, so callers run it after the base has
// changed that state.
void ZNFE_FlagObjectEntity::UpdateFrames()
{
    if (m_Desc == nullptr || m_Initialised == 0)
        m_ShownFrame = 0;
    else if (!IsEnabled())
        m_ShownFrame = uint32_t(m_Desc->m_Border_Disabled);
    else if (IsHighlighted())
        m_ShownFrame = uint32_t(m_Desc->m_Border_Highlight);
    else
        m_ShownFrame = uint32_t(m_Desc->m_Border_Normal);
}

void ZNFE_FlagObjectEntity::Initialise()
{
    if (m_Desc == nullptr || m_Initialised != 0)
        return;
    // Set before UpdateFrames, which gives frame 0 while this is 0, and before ShowFlagImage,
    // which would return at once.
    m_Initialised = 1;
    UpdateFrames();

    m_Flag.Reset();
    m_Picture.Reset();
    // Shutdown leaves this text in place, so a second run clears it here.
    m_Placeholder.clear();
    if (ZefGetExistingGraphicalResourceManager() != nullptr) {
        const SceneBinIndex bin = FlagBin(GetDepth() + 31);
        if (ZefFailed(ZNSetGraphicalInstance(kFlagMesh, &m_Flag, bin, kResourceKindMesh))) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create flag : " << kFlagMesh << " \n";
        } else {
            // The place is worked out once, from the positions at this moment; later changes to
            // the descriptors do not move the mesh.
            const XVector3 at = FlagOrigin(this) + m_Desc->m_FlagPosition;
            const XVector3& scale = m_Desc->m_FlagScale;
            const XVector3& turn = m_Desc->m_FlagOrientation;
            (void)m_Flag->SetScale(scale.x, scale.y, scale.z, false); // looks only
            (void)m_Flag->SetPosition(at.x, at.y, at.z, false);       // as above
            (void)m_Flag->SetRotation(turn.x, turn.y, turn.z, false); // as above
            // The flag mesh is tinted per instance: the picture carries the cloth's colours, and
            // the pole keeps its own.
            (void)FlagModelTintClothOnly(FlagMesh(m_Flag));                   // a model without a cloth is tinted whole
            (void)FlagMesh(m_Flag)->SetConstantColor(1.0f, 1.0f, 1.0f, 1.0f); // untinted meshes refuse
            // The light is asked for by the mesh's own bin, after clamping.
            FrontEndService* frontEnd = FrontEndService::GetInstance();
            if (m_Desc->m_Lighting && frontEnd != nullptr)
                if (XDirectionalLight* light = frontEnd->GetMeshLight(bin))
                    (void)FlagMesh(m_Flag)->AddLight(light); // refused: drawn unlit
        }
    }
    // The flag starts waving without waiting for a highlight, and goes on until a highlight leaves
    // it or the item is no longer on the top layer.
    StartWaving();

    const char* id = m_Desc->m_FlagID.GetText();
    if (id[0] == '\0')
        return;
    // Only an existing text value is hooked. Otherwise m_FlagHook stays null, which tells
    // ShowFlagImage to take the id itself as the record's name.
    DataResourceKind kind = kDRK_Undefined;
    if (ZNGetDataType(id, &kind) == S_OK && kind == kDRK_String)
        (void)ZNRegisterDataUpdateHook(id, &ZNFE_FlagObjectEntity::OnFlagChanged, reinterpret_cast<uintptr_t>(this),
                                       &m_FlagHook); // no hook: the flag stays as first shown
    ShowFlagImage();
}

void ZNFE_FlagObjectEntity::Shutdown()
{
    if (m_Initialised == 0)
        return;
    // Cleared first, so a value change arriving from here on finds ShowFlagImage closed.
    m_Initialised = 0;
    m_ShownFrame = 0;
    // Comes before the mesh is released, because stopping the clip needs it.
    StopWaving(true);
    m_FlagHook = nullptr;
    m_Flag.Reset();
    m_Picture.Reset();
}

int32_t ZNFE_FlagObjectEntity::OnFlagChanged(XDataResource*, uintptr_t self)
{
    // The address was registered by Initialise, so the item must outlive any call of the hook.
    reinterpret_cast<ZNFE_FlagObjectEntity*>(self)->ShowFlagImage();
    return 0;
}

// The record stores the name without its extension: a m_TargaName of "blue" gives "blue.tga". The
// class is checked before the cast, since any container may carry the name.
std::string ZNFE_FlagObjectEntity::PictureOf(const std::string& record)
{
    XContainer* found = nullptr;
    if (record.empty() || ZNGetDataContainer(record.c_str(), &found) != S_OK || found == nullptr ||
        !found->GetClass()->IsDerivedFrom(&FlagDataContainer::sClass))
        return std::string();
    const XString& picture = static_cast<const FlagDataContainer*>(found)->m_TargaName;
    return picture.IsEmpty() ? std::string() : std::string(picture.c_str()) + ".tga";
}

void ZNFE_FlagObjectEntity::ShowFlagImage()
{
    if (m_Desc == nullptr || m_Initialised == 0 || IsClosing())
        return;
    std::string name = m_Desc->m_FlagID.GetText();
    // With a hook the id is read through: a value holding "FlagA" gives the record "FlagA". A
    // failed read gives an empty name, which PictureOf turns into no picture.
    if (m_FlagHook != nullptr) {
        const char* text = nullptr;
        name = ZNGetDataString(name.c_str(), &text) == S_OK && text != nullptr ? text : "";
    }
    // A name that is no flag record, or a record without a picture, leaves the flag as it was.
    const std::string file = PictureOf(name);
    if (file.empty())
        return;
    // Both are set before the load and stay set if it fails or there is no mesh.
    m_FlagRecord = name;
    m_ImageFile = file;
    if (m_Flag)
        (void)LoadPicture(file);
}

bool ZNFE_FlagObjectEntity::LoadPicture(const std::string& file)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XMeshInstance* flag = FlagMesh(m_Flag);
    if (resources == nullptr || flag == nullptr)
        return false;
    const char* placeholder = PlaceholderFor(GetLayer());
    // A local holder, so a failure up to the file load leaves the picture held in m_Picture
    // untouched.
    GraphicalInstanceHolder picture;
    if (ZefFailed(ZNSetGraphicalInstance(placeholder, &picture, kDefaultSceneBin, kResourceKindBitmap))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create flag picture : " << placeholder << "\n";
        return false;
    }
    (void)picture->SetVisible(false); // it only keeps the picture loaded: never drawn itself
    if (ZefFailed(ZNFE_LoadPictureFile(picture, file.c_str()))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to load flag picture : " << file.c_str() << "\n";
        return false;
    }
    // Held before the mesh is told to wear it, because the mesh is given only the placeholder's
    // name.
    m_Picture = picture;
    if (ZefFailed(FlagModelWearPicture(flag, placeholder)))
        return false;
    m_Placeholder = placeholder;
    return true;
}

void ZNFE_FlagObjectEntity::StartWaving()
{
    // Set before the mesh is looked for, so an item without a display still reports that it waves.
    m_Waving = 1;
    XMeshInstance* flag = FlagMesh(m_Flag);
    if (flag == nullptr)
        return;
    int32_t handle = -1;
    if (ZefFailed(flag->PlayAnim(kWaveClip, &handle, 1.0f, 0.0f, 0.0f, true, false))) {
        m_Waving = 0; // a flag without its clip hangs still
        return;
    }
    m_WaveHandle = handle;
    (void)flag->SetAnimLooping(handle, true); // played looping already
}

// With now the clip is cut and the state cleared at once. Without it the clip plays out, and
// m_Waving stays 1 until Update sees the end.
void ZNFE_FlagObjectEntity::StopWaving(bool now)
{
    if (m_Waving == 0)
        return;
    XMeshInstance* flag = FlagMesh(m_Flag);
    if (flag != nullptr && m_WaveHandle >= 0) {
        (void)flag->SetAnimLooping(m_WaveHandle, false); // a finished clip has no looping to end
        if (now)
            (void)flag->StopAnim(m_WaveHandle);
    }
    // Without a mesh there is no clip to run out: it ends here.
    if (now || flag == nullptr) {
        m_Waving = 0;
        m_WaveHandle = -1;
    }
}

void ZNFE_FlagObjectEntity::Update(uint32_t time)
{
    ZNFE_BaseNavItem::Update(time);
    if (m_Initialised == 0)
        return;
    // An item that is no longer on the top layer stops at once; on its return it waves again only
    // if highlighted.
    if (m_Waving != 0 && !IsOnTopLayer() && !IsClosing())
        StopWaving(true);
    else if (m_Waving == 0 && !IsClosing() && IsHighlighted() && IsOnTopLayer())
        StartWaving();
    XMeshInstance* flag = FlagMesh(m_Flag);
    // Ends the state of a clip that ran out after its looping was switched off. This follows the
    // restart test above, so a flag still highlighted starts again on the next update.
    if (m_Waving != 0 && flag != nullptr && m_WaveHandle >= 0 && flag->IsAnimFinished(m_WaveHandle)) {
        m_Waving = 0;
        m_WaveHandle = -1;
    }
}
