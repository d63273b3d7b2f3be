/*
 * Keeps a HUD panel showing the second of the two weapons the weapon service reports as selected.
 * The initialise message makes two hidden instances, plate and picture, and attaches the panel
 * state; clean-up drops both instances. Update wants the panel only while the second weapon is
 * defined, steps the panel, then has Show copy its offset and visibility to both instances. The
 * picture changes by giving the named bitmap resource another image file, not by making a new
 * instance.
 */
#include "code/brantle/hud/SecondaryWeaponGraphicEntity.h"

#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(SecondaryWeaponGraphicEntity, Entity)

namespace {

// Where the panel stands on the HUD screen and how large its plate and picture are drawn.
constexpr float kSecondWeaponX = 220.0f, kSecondWeaponY = 200.0f;
constexpr float kSecondWeaponBackScale = 25.0f, kSecondWeaponIconScale = 20.0f;

// Empty when there is no display or the resource cannot be made, so users test the pointer first.
// An instance starts hidden and waits for Show to find the panel visible.
ZefPtr<XGraphicalInstanceCore> SecondWeaponInstance(const char* name, uint8_t bin, float scale)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> made;
    if (resources == nullptr || ZefFailed(resources->CreateInstance(name, made.Put(), bin, false)))
        return {};
    (void)made->SetScale(scale, scale, 1.0f, false); // a live instance takes it
    (void)made->SetVisible(false);
    return made;
}

} // namespace

const char* SecondaryWeaponGraphicEntity::GetCarriedImageFile(int32_t id)
{
    switch (id) {
    case kWeaponDynamite:
        return "dynamite.tga";
    case kWeaponLandmine:
        return "landmine.tga";
    case kWeaponSheep:
        return "sheep.tga";
    default:
        return "";
    }
}

ZefResult SecondaryWeaponGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base class goes first: if it fails, no instance is made and the panel is not
        // attached.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Back = SecondWeaponInstance("HUD.SecondWeapon.Back", 34, kSecondWeaponBackScale);
        m_Icon = SecondWeaponInstance("HUD.SecondWeaponIcon", 35, kSecondWeaponIconScale);
        m_Panel.Attach("SecondaryWeapon");
        m_Panel.SetWanted(false);
        m_Panel.SetSlideFromPlace(kSecondWeaponX);
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Back.Reset();
        m_Icon.Reset();
    }
    return Entity::HandleMessage(message);
}

void SecondaryWeaponGraphicEntity::Show()
{
    // The panel's offset is added to the fixed place, so an offset of -30 draws both parts at x
    // 190.
    const bool shown = m_Panel.IsVisible();
    const float x = kSecondWeaponX + m_Panel.GetOffsetX(), y = kSecondWeaponY + m_Panel.GetOffsetY();
    // The picture lies over its plate.
    if (m_Back) {
        (void)m_Back->SetPosition(x, y, 0.0f, false);
        (void)m_Back->SetVisible(shown);
    }
    if (m_Icon) {
        (void)m_Icon->SetPosition(x, y, 1.0f, false);
        (void)m_Icon->SetVisible(shown);
    }
}

int32_t SecondaryWeaponGraphicEntity::Update(uint32_t timeMs)
{
    const LogicalWeaponManagerService* weapons = LogicalWeaponManagerService::Get();
    if (weapons == nullptr)
        return 0;
    int32_t current = kWeaponUndefined, second = kWeaponUndefined;
    weapons->GetSelectedWeapons(&current, &second);
    // The wish is set before the panel's step and Show runs after it, so the instances get this
    // frame's offset and visibility.
    m_Panel.SetWanted(second != kWeaponUndefined);
    m_Panel.Update(timeMs);
    Show();
    if (second == kWeaponUndefined)
        return 0;
    m_IconFile = GetCarriedImageFile(second);
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = resources != nullptr ? resources->FindResource("HUD.SecondWeaponIcon") : nullptr;
    // The cast holds only for a bitmap, hence the kind test. The resource is the one m_Icon was
    // made from.
    if (found != nullptr && found->GetKind() == kResourceKindBitmap)
        (void)static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found))
            ->ReplaceImage(m_IconFile.c_str()); // a picture the data lacks leaves the old one
    return 0;
}
