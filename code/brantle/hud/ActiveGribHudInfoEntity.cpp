/*
 * Shows a panel with the selected weapon's picture and a marker that follows the melee range
 * value. Initialise creates three graphical instances and registers for two weapon messages. Those
 * messages only flip flags and swap the picture, while Update moves the panel, reads the melee
 * value and ends in Show, the one place that pushes positions and visibility to the instances. A
 * message's flag change therefore reaches the screen with the next Update.
 */
#include "code/brantle/hud/ActiveGribHudInfoEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(ActiveGribHudInfoEntity, Entity)

namespace {

// Does not own the entity: the constructor writes it, and the destructor clears it only while it
// still points at the object being destroyed.
ActiveGribHudInfoEntity* s_ActiveGribHudInfo = nullptr;

// Picture files by inventory id; the gaps (cluster bomb, bananette, the mystery effects) have none.
const char* const kActiveGribInfoImages[] = {nullptr,
                                             "bazooka.tga",
                                             "grenade.tga",
                                             "clustergrenade.tga",
                                             "airstrike.tga",
                                             "dynamite.tga",
                                             "hollyhandgrenade.tga",
                                             "bananabomb.tga",
                                             "landmine.tga",
                                             "shotgun.tga",
                                             "baseballbat.tga",
                                             "prod.tga",
                                             "firepunch.tga",
                                             "HomingMissile.tga",
                                             "raindance.tga",
                                             "sheep.tga",
                                             "gascanister.tga",
                                             "oldwoman.tga",
                                             "daredidorodaze.tga",
                                             "supersheep.tga",
                                             "starburst.tga",
                                             "secretweapon.tga",
                                             "alienabduction.tga",
                                             "fatkinstrike.tga",
                                             "inflatablescouser.tga",
                                             "tailnail.tga",
                                             "poisonarrow.tga",
                                             "sentrygun.tga",
                                             "sniperrifle.tga",
                                             "superairstrike.tga",
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             "girder.tga",
                                             "ninjarope.tga",
                                             "parachute.tga",
                                             "jetpack.tga",
                                             "skipgo.tga",
                                             "surrender.tga",
                                             "gribselect.tga",
                                             "icaruspotion.tga",
                                             "bubbletrubble.tga"};

// Gives an empty pointer when there is no resource manager or the creation fails. Users test each
// instance before touching it, so one missing resource leaves the other pieces working.
ZefPtr<XGraphicalInstanceCore> ActiveGribInfoInstance(const char* name, uint8_t bin)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    ZefPtr<XGraphicalInstanceCore> made;
    if (resources == nullptr || ZefFailed(resources->CreateInstance(name, made.Put(), bin, false)))
        return {};
    return made;
}

void ActiveGribInfoVisible(const ZefPtr<XGraphicalInstanceCore>& instance, bool visible)
{
    if (instance)
        (void)instance->SetVisible(visible);
}

} // namespace

ActiveGribHudInfoEntity::ActiveGribHudInfoEntity()
{
    // The entity built last wins; an earlier one lives on but GetInstance no longer returns it.
    s_ActiveGribHudInfo = this;
}

ActiveGribHudInfoEntity::~ActiveGribHudInfoEntity()
{
    // If a newer entity has taken the pointer over, the death of the older one must not clear it.
    if (s_ActiveGribHudInfo == this)
        s_ActiveGribHudInfo = nullptr;
}

ActiveGribHudInfoEntity* ActiveGribHudInfoEntity::GetInstance()
{
    return s_ActiveGribHudInfo;
}

// Looks the id up in the table and never returns null, which ShowWeapon relies on when it assigns
// the result to a std::string. Id 1 gives "bazooka.tga"; id 30 lands on a gap and id 43 lies past
// the end, so both give the fallback name.
const char* ActiveGribHudInfoEntity::GetWeaponImageFile(int32_t id)
{
    // Taken from the table itself, so a new row at the end widens the accepted range without
    // another edit. Rows must stay in id order, because the position is the id.
    constexpr int32_t count = int32_t(sizeof kActiveGribInfoImages / sizeof kActiveGribInfoImages[0]);
    const char* file = id >= 0 && id < count ? kActiveGribInfoImages[id] : nullptr;
    return file != nullptr ? file : "invalid_weapon.tga";
}

ZefResult ActiveGribHudInfoEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base class goes first, and its failure stops the set-up before any instance or
        // registration is made.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // These messages still go on to the base class below; only the initialise message returns
    // early, as the base has already had it.
    if (ZNIsInterestMessage(message, m_Selected))
        ShowWeapon();
    else if (ZNIsInterestMessage(message, m_Delete))
        HideWeapon();
    else if (message->GetId() == kMsgCleanUp) {
        // After this the pointers are empty, and Show skips each empty one if another Update
        // comes.
        m_Back.Reset();
        m_Icon.Reset();
        m_Marker.Reset();
    }
    return Entity::HandleMessage(message);
}

void ActiveGribHudInfoEntity::Initialise()
{
    m_Back = ActiveGribInfoInstance("HUD.GribInfoBack", 31);
    m_Icon = ActiveGribInfoInstance("HUD.WeaponIcon", 33);
    m_Marker = ActiveGribInfoInstance("HUD.Melee.Hit", 32);
    m_Panel.Attach("ActiveGrib");
    // A failed registration leaves an empty holder and the set-up goes on, so the panel then
    // merely misses that message.
    if (ZefFailed(ZNRegisterInterest(this, "Weapon.Selected", &m_Selected)))
        m_Selected = MessageInterestHolder();
    if (ZefFailed(ZNRegisterInterest(this, "Weapon.Delete", &m_Delete)))
        m_Delete = MessageInterestHolder();
    HideWeapon();
    XVector3 place{-250.0f, 190.0f, 0.0f}, back{30.0f, 30.0f, 1.0f}, weapon{24.0f, 24.0f, 1.0f},
        offset{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("HUD.ActGribInfo.Pos", &place); // missing: the values above
    (void)ZNGetDataVector("HUD.ActGribInfo.BackScale", &back);
    (void)ZNGetDataVector("HUD.ActGribInfo.WeapScale", &weapon);
    (void)ZNGetDataVector("HUD.ActGribInfo.WeapOffset", &offset);
    // Cleans numbers that come from data: NaN and infinity become 0, and the rest is held to
    // -1000..1000, so 2500 becomes 1000. The finite test has to come first, since fmin and fmax
    // ignore a NaN and would turn it into 1000.
    auto finite = [](float v) { return std::isfinite(v) ? std::fmax(-1000.0f, std::fmin(1000.0f, v)) : 0.0f; };
    if (m_Back)
        (void)m_Back->SetScale(finite(back.x), finite(back.y), finite(back.z), false);
    if (m_Icon)
        (void)m_Icon->SetScale(finite(weapon.x), finite(weapon.y), finite(weapon.z), false);
    // The data's z is dropped; Show gives each piece its own fixed depth instead.
    m_Place = {finite(place.x), finite(place.y), 0.0f};
    m_IconOffset = {finite(offset.x), finite(offset.y), 0.0f};
    // Has to follow the assignment of m_Place, because it takes the cleaned x.
    m_Panel.SetSlideFromPlace(m_Place.x);
    // Starting from false makes a target already in reach at the first Update count as a change.
    m_MeleeShown = false;
    Show();
}

int32_t ActiveGribHudInfoEntity::Update(uint32_t timeMs)
{
    // The panel and the marker step come before Show, which reads the panel's offset and
    // visibility and the marker flag of this same frame.
    m_Panel.Update(timeMs);
    StepMeleeMarker();
    Show();
    return 0;
}

// Compares this frame's range value with the last one and counts only the changes. Values 0, 1, 1,
// 0 over four frames add one to m_MeleeIn at the second and one to m_MeleeOut at the fourth.
void ActiveGribHudInfoEntity::StepMeleeMarker()
{
    const bool inRange = ZNDataIntOr("Weapon.Melee.TargetInRange", 0) != 0;
    if (inRange != m_MeleeShown) {
        // Clips run to their end pose at once here: the out clip's end pose hides the marker.
        if (inRange)
            ++m_MeleeIn;
        else {
            ++m_MeleeOut;
            m_MarkerShown = false;
        }
    }
    m_MeleeShown = inRange;
    // Set on every frame in reach, not just on the change, so the marker returns at the next
    // Update after ShowWeapon has cleared it.
    if (inRange)
        m_MarkerShown = true;
}

// Takes the choice from the weapon manager, not from the message that led here.
void ActiveGribHudInfoEntity::ShowWeapon()
{
    // Without a manager these stay undefined, and the test below then hides the weapon.
    int32_t current = kWeaponUndefined, second = kWeaponUndefined;
    if (const LogicalWeaponManagerService* weapons = LogicalWeaponManagerService::Get())
        weapons->GetSelectedWeapons(&current, &second);
    if (current == kWeaponUndefined || ZNGetActiveWeaponCount() == 0) {
        HideWeapon();
        return;
    }
    m_MarkerShown = false;
    m_IconShown = true;
    // Kept even if the picture cannot be replaced below, so GetIconFile tells what was asked for,
    // not what is drawn.
    m_IconFile = GetWeaponImageFile(current);
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = resources != nullptr ? resources->FindResource("HUD.WeaponIcon") : nullptr;
    // The kind test guards the unchecked cast, which is valid only for a bitmap. The image is
    // changed in the named resource, not through m_Icon.
    if (found != nullptr && found->GetKind() == kResourceKindBitmap)
        (void)static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found))
            ->ReplaceImage(m_IconFile.c_str()); // a picture the data lacks leaves the old one
}

// Clears the flags only. The plate stays as the panel has it, and m_IconFile keeps the last name.
void ActiveGribHudInfoEntity::HideWeapon()
{
    m_MarkerShown = false;
    m_IconShown = false;
}

// The resting place plus the panel's current slide: an x of -250 with an offset of -100 gives
// -350.
XVector3 ActiveGribHudInfoEntity::GetPlace() const
{
    return {m_Place.x + m_Panel.GetOffsetX(), m_Place.y + m_Panel.GetOffsetY(), m_Place.z};
}

// The icon and marker need both the panel and their own flag to be visible, so a hidden panel
// hides them without losing their state.
void ActiveGribHudInfoEntity::Show()
{
    const bool shown = m_Panel.IsVisible();
    const XVector3 place = GetPlace();
    if (m_Back)
        (void)m_Back->SetPosition(place.x, place.y, 0.0f, false); // a live instance takes it
    if (m_Icon)
        (void)m_Icon->SetPosition(place.x + m_IconOffset.x, place.y + m_IconOffset.y, 1.0f, false);
    if (m_Marker)
        (void)m_Marker->SetPosition(place.x, place.y, 2.0f, false);
    ActiveGribInfoVisible(m_Back, shown);
    ActiveGribInfoVisible(m_Icon, shown && m_IconShown);
    ActiveGribInfoVisible(m_Marker, shown && m_MarkerShown);
}
