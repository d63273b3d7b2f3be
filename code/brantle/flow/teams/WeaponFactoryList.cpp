// The weapon factory's list ("ZNFE.WeaponFactory1List"): the rows of the weapon's launch type and
// page, each a label, the value and the arrows that post "ZNMsg.AdjustFactoryList" with the
// property and a direction; the page values and the preview payload beside it.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/flow/teams/TeamValues.h"
#include "code/brantle/weapons/WeaponFactoryDesign.h"
#include "engine/kernel/dataresources/XDataResource.h"

namespace {

// Picks the column that shows a row's value in MakeFactoryRow: TextId goes into a string table
// column, Literal into a plain string column and Power into a power column. A new kind needs its
// own branch there, since whatever is neither Power nor TextId is drawn as a literal.
enum class FactoryValueKind
{
    TextId,
    Literal,
    Power,
};

// Plain description of one row, filled by the row builders and turned into list records by
// MakeFactoryRow. The builders initialise it by position, so a change in the order of the fields
// has to be made in each of them too.
struct FactoryRow
{
    // Held as a bare pointer, not a copy, so the text must outlive the row; the callers pass
    // string literals.
    const char* Label;
    FactoryValueKind Kind;
    std::string Value; // a text id or a literal
    // Read only when Kind is Power; the text builders leave it at 0.
    float Power;
    std::string Property; // empty: the row posts nothing but its selection messages
    // Marks a value of the cluster rather than of the weapon. It changes only the label's colour;
    // the property name that goes with it is chosen by the caller.
    bool Cluster;
    // Greys the row, shows "---" in place of the value and keeps the row from posting anything,
    // even when Property is set.
    bool Disabled;
    std::string SelectMessage; // a pop-up opened by selecting instead of an adjustment
};

// Creates the record through its class descriptor and hands it over in a ZefPtr. The cast is
// unchecked, so T::sClass has to describe T itself.
template <class T> ZefPtr<T> NewFactoryRecord()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// Adds one message at the end of a message field: with two entries present it asks for three and
// writes index 2. If Edit gives no storage the message is dropped and the row goes without it.
void AppendFactoryRowMessage(MFieldArray<XString>& list, const std::string& text)
{
    const uint32_t count = list.GetCount();
    if (XString* texts = list.Edit(count + 1))
        texts[count] = text.c_str();
}

// Builds the columns in the order they are appended: label, gap, left arrow, value, then the right
// arrow or a blank gap. The messages are attached only once it is known whether the row can be
// adjusted.
ZefPtr<ZNFE_ListBoxRows> MakeFactoryRow(const FactoryRow& row)
{
    ZefPtr<ZNFE_ListBoxRows> r = NewFactoryRecord<ZNFE_ListBoxRows>();
    r->m_Border_Normal = kMT_NoBorder;
    r->m_Border_Highlight = kMT_TextCharcoalBorder;
    r->m_RowHeight = 22.0f;
    r->m_BorderFitContents = true;
    r->m_Anim_Highlight = kANIM_None;
    r->m_Decorative = row.Disabled;
    r->m_BorderWidthAdjust = 0.15f;
    r->m_GapBetweenItems = 2.0f;
    // Disabled is tested first, so a disabled cluster row is grey and not in the cluster colour.
    const ZNFE_GradientColours labelColour = row.Disabled  ? kGC_Disabled_Grey_Light
                                             : row.Cluster ? kGC_List_Lable_Cluster
                                                           : kGC_List_Lable_Blue;
    const ZNFE_GradientColours valueColour = row.Disabled ? kGC_Disabled_Grey_Light : kGC_List_Data_Orange;
    ZefPtr<ZNFE_StringTableColumns> label = NewFactoryRecord<ZNFE_StringTableColumns>();
    label->m_Text = row.Label;
    label->m_Justification = kEdgeJustifyCentreLeft;
    label->m_FontSize = 20.0f;
    label->m_Width = 100.0f;
    // Label and value share the row by their measured widths, so the value and arrows show too.
    label->m_KeepWhiteSpace = false;
    label->m_ColourFRONT_Normal = labelColour;
    (void)r->m_Columns.Append(label.Get());
    ZefPtr<ZNFE_GapColumns> gap = NewFactoryRecord<ZNFE_GapColumns>();
    gap->m_GapType = kGAP_Line;
    (void)r->m_Columns.Append(gap.Get());
    // Both conditions matter: a disabled row still carries its property name, and without the
    // first test it would go on posting adjustments.
    const bool adjustable = !row.Disabled && !row.Property.empty();
    ZefPtr<ZNFE_IconColumns> left = NewFactoryRecord<ZNFE_IconColumns>();
    left->m_IconName = "ZNFE.ListLRArrows:0";
    left->m_ScaleX = 8.0f;
    left->m_ScaleY = 12.0f;
    (void)r->m_Columns.Append(left.Get());
    // Tested before the kind, so a disabled power row shows the dashes too and not a bar for a
    // value that has no effect.
    if (row.Disabled) {
        ZefPtr<ZNFE_StringColumns> value = NewFactoryRecord<ZNFE_StringColumns>();
        value->m_Text = "---";
        value->m_KeepWhiteSpace = false;
        value->m_ColourFRONT_Normal = valueColour;
        (void)r->m_Columns.Append(value.Get());
    } else if (row.Kind == FactoryValueKind::Power) {
        ZefPtr<ZNFE_PowerColumns> value = NewFactoryRecord<ZNFE_PowerColumns>();
        value->m_Style = kPCS_Grow;
        value->m_PowerNumber = row.Power;
        (void)r->m_Columns.Append(value.Get());
    } else if (row.Kind == FactoryValueKind::TextId) {
        ZefPtr<ZNFE_StringTableColumns> value = NewFactoryRecord<ZNFE_StringTableColumns>();
        value->m_Text = row.Value.c_str();
        value->m_KeepWhiteSpace = false;
        value->m_ColourFRONT_Normal = valueColour;
        (void)r->m_Columns.Append(value.Get());
    } else {
        ZefPtr<ZNFE_StringColumns> value = NewFactoryRecord<ZNFE_StringColumns>();
        value->m_Text = row.Value.c_str();
        value->m_KeepWhiteSpace = false;
        value->m_ColourFRONT_Normal = valueColour;
        (void)r->m_Columns.Append(value.Get());
    }
    if (adjustable) {
        ZefPtr<ZNFE_IconColumns> right = NewFactoryRecord<ZNFE_IconColumns>();
        right->m_IconName = "ZNFE.ListLRArrows:1";
        right->m_ScaleX = 8.0f;
        right->m_ScaleY = 12.0f;
        (void)r->m_Columns.Append(right.Get());
        // For the property "MaxPower" the two messages are "ZNMsg.AdjustFactoryList^MaxPower^+"
        // and the same ending in "^-". The property text must match what the receiver of the
        // message expects, so renaming one here changes the protocol.
        const std::string up = "ZNMsg.AdjustFactoryList^" + row.Property + "^+";
        const std::string down = "ZNMsg.AdjustFactoryList^" + row.Property + "^-";
        // A row with a pop-up of its own opens it when chosen; the arrows still step the value.
        AppendFactoryRowMessage(r->m_Messages_Selected, row.SelectMessage.empty() ? up : row.SelectMessage);
        AppendFactoryRowMessage(r->m_Messages_Right, up);
        AppendFactoryRowMessage(r->m_Messages_Left, down);
        // Selecting a row without a pop-up steps up, so the right click is given the opposite
        // step.
        AppendFactoryRowMessage(r->m_Messages_RightClick, down);
    } else {
        // Stands where the right arrow would be, at a fixed width that does not stretch into the
        // free space.
        ZefPtr<ZNFE_GapColumns> space = NewFactoryRecord<ZNFE_GapColumns>();
        space->m_GapWidth = 16.0f;
        space->m_ExpandToFitAvailableSpace = false;
        (void)r->m_Columns.Append(space.Get());
        if (!row.Disabled && !row.SelectMessage.empty())
            AppendFactoryRowMessage(r->m_Messages_Selected, row.SelectMessage);
    }
    return r;
}

const char* YesNo(bool value)
{
    return value ? "FETXT.Yes" : "FETXT.No";
}

// Turns a gun part's mesh name into a text id. CycleGunPart is called only for the family number
// it returns; the next mesh it writes is ignored. A mesh of no family, number 0, is shown by its
// own name.
std::string GunPartText(const XString& mesh)
{
    std::string next;
    const uint32_t family = TeamControlService::CycleGunPart(mesh.c_str(), 1, &next);
    if (family == 0)
        return mesh.c_str();
    // Indexed by family number less one, so the order must follow the numbering in CycleGunPart,
    // and a fifth family would need a fifth entry.
    static const char* const kFamilyTexts[] = {"FETXT.Factory.Tank", "FETXT.Factory.Ray", "FETXT.Factory.Revolver",
                                               "FETXT.Factory.Blaster"};
    const std::string text = mesh.c_str();
    // A mesh name ending in '1' selects the second text of its family: family 2 gives
    // "FETXT.Factory.Ray", or "FETXT.Factory.Ray1" with that ending.
    return std::string(kFamilyTexts[family - 1]) + (!text.empty() && text.back() == '1' ? "1" : "");
}

// The table is indexed by the detonation value itself, so its order must match those values. A
// value outside 0 to 3 falls back to the impact text instead of reading past the table.
const char* DetonationText(int32_t detonate)
{
    static const char* const kTexts[] = {"FETXT.Impact", "FETXT.Fuse", "FETXT.UserDetonated", "FETXT.StopsMoving"};
    return detonate >= 0 && detonate < 4 ? kTexts[detonate] : kTexts[0];
}

// A negative fuse time means the length is adjustable. Otherwise the milliseconds are cut down to
// whole seconds by integer division, so 3000 gives "3s" and 3900 gives "3s" as well.
std::string FuseText(int32_t fuseMs)
{
    if (fuseMs < 0)
        return "FETXT.Adjustable";
    return std::to_string(fuseMs / 1000) + "s";
}

// One digit after the point, so 45 becomes "45.0".
std::string Tenths(float value)
{
    char text[32];
    return ZNFormatString(text, sizeof(text), "%01.1f", double(value));
}

// Fire is tested before poison, so a part with both flags set is shown as fire.
const char* BonusText(const WeaponFactoryContainer& part)
{
    return part.m_FireOnGround ? "FETXT.Fire" : part.m_Poison ? "FETXT.Poison" : "FETXT.None";
}

// The property must not be null, as it is copied into a std::string; the same holds for the two
// builders below.
FactoryRow TextRow(const char* label, const std::string& value, const char* property, bool cluster = false,
                   bool disabled = false)
{
    return {label, FactoryValueKind::TextId, value, 0.0f, property, cluster, disabled, {}};
}

FactoryRow LiteralRow(const char* label, const std::string& value, const char* property, bool cluster = false,
                      bool disabled = false)
{
    return {label, FactoryValueKind::Literal, value, 0.0f, property, cluster, disabled, {}};
}

FactoryRow PowerRow(const char* label, float value, const char* property, bool cluster = false, bool disabled = false)
{
    return {label, FactoryValueKind::Power, {}, value, property, cluster, disabled, {}};
}

// The one row here with a pop-up: choosing it opens the payload selection, while its "Payload"
// property keeps the arrows working.
FactoryRow PayloadRow(const WeaponFactoryContainer& w)
{
    FactoryRow row = TextRow("FETXT.Payload", FactoryPayloadTextName(w.GetPayloadResourceId()), "Payload");
    row.SelectMessage = "ZNMsg.CreatePopUp$ZNFEP.SelectDropped";
    return row;
}

// Adds the land, grib and blast rows for either part. The cluster flag must agree with the part
// passed in, because it picks the property to be adjusted: a cluster's values with the flag off
// would show the cluster but change the weapon.
void DamageRows(std::vector<FactoryRow>* rows, const WeaponFactoryContainer& part, bool cluster, bool disabled)
{
    rows->push_back(PowerRow("FETXT.LandDamage", part.m_LandDamageRadius, cluster ? "LandDamageCluster" : "LandDamage",
                             cluster, disabled));
    rows->push_back(PowerRow("FETXT.GribDamage", part.m_GribDamageMagnitude,
                             cluster ? "GribDamageCluster" : "GribDamage", cluster, disabled));
    rows->push_back(PowerRow("FETXT.BlastStrength", part.m_Push, cluster ? "BlastStrengthCluster" : "BlastStrength",
                             cluster, disabled));
}

// Lists the rows of one page, with w as the weapon and c as its cluster. The page tests here and
// the page counts in RebuildFactoryList must agree: the last branch of each type takes every
// higher page, so an extra page would repeat it. An unknown launch type gives no rows.
std::vector<FactoryRow> FactoryRows(const WeaponFactoryContainer& w, const WeaponFactoryContainer& c, int32_t page)
{
    std::vector<FactoryRow> rows;
    // The number of clusters is kept on the weapon, not on the cluster record. At zero the other
    // cluster rows are disabled, but the count row stays active, since it is the way to bring them
    // back.
    const bool noClusters = w.m_ProjectileNumClusters == 0;
    // Used for launched and thrown weapons, where a cluster shows one of two triggers. With any
    // trigger other than kWD_AtRest the row reads as impact.
    const char* clusterDetonation = c.m_Detonate == kWD_AtRest ? "FETXT.StopsMoving" : "FETXT.Impact";
    switch (w.GetProjectileLaunchType()) {
    case kWL_Bomber:
        rows.push_back(PayloadRow(w));
        rows.push_back(LiteralRow("FETXT.NumBomblets", std::to_string(w.m_ProjectileNumClusters) + " ", "NoOfCluster"));
        rows.push_back(TextRow("FETXT.AffectedByWind", YesNo(w.m_EffectedByWind), "EffectedByWind"));
        // As with the clusters above, an air strike tells only two triggers apart, so
        // DetonationText is not used.
        rows.push_back(TextRow("FETXT.DetonationTrigger",
                               w.m_Detonate == kWD_AtRest ? "FETXT.StopsMoving" : "FETXT.Impact", "Detonation"));
        rows.push_back(TextRow("FETXT.Poison", YesNo(w.m_Poison), "BonusDamage"));
        DamageRows(&rows, w, false, false);
        break;
    case kWL_Launched:
        if (page == 0) {
            static const char* const kLabels[] = {"FETXT.WeaponBody", "FETXT.WeaponBarrel", "FETXT.WeaponButt",
                                                  "FETXT.WeaponSight"};
            static const char* const kProperties[] = {"WeaponBody", "WeaponBarrel", "WeaponButt", "WeaponSight"};
            // The four labels and properties pair up by index with the weapon's graphical
            // resources. A weapon with fewer than four gets an empty value for the rest, so the
            // array is never read past its count.
            for (uint32_t i = 0; i < 4; ++i) {
                const std::string value =
                    i < w.m_GraphicalResourceID.GetCount() ? GunPartText(w.m_GraphicalResourceID[i]) : std::string();
                rows.push_back(TextRow(kLabels[i], value, kProperties[i]));
            }
            rows.push_back(TextRow("FETXT.Poweruplaunch", YesNo(w.m_ProjectilePowersUp), "PowerUp"));
            // The label follows the power-up setting, but the value and the property stay the
            // same: it is the maximum when the launch powers up and the preset strength when it
            // does not.
            rows.push_back(PowerRow(w.m_ProjectilePowersUp ? "FETXT.MaxLaunchPower" : "FETXT.PresetLaunchPower",
                                    w.m_ProjectileMaxPower, "MaxPower"));
            rows.push_back(TextRow("FETXT.Homing", YesNo(w.m_Homing), "Homing"));
            // Avoiding land is a refinement of homing, so the row is disabled until homing is on.
            rows.push_back(
                TextRow("FETXT.AdvancedHoming", YesNo(w.m_HomingAvoidLand), "AvoidLand", false, !w.m_Homing));
        } else if (page == 1) {
            // The reverse of the row above: wind is disabled while homing is on, so turning homing
            // on page 0 changes what page 1 offers.
            rows.push_back(
                TextRow("FETXT.AffectedByWind", YesNo(w.m_EffectedByWind), "EffectedByWind", false, w.m_Homing));
            rows.push_back(TextRow("FETXT.Poison", YesNo(w.m_Poison), "BonusDamage"));
            DamageRows(&rows, w, false, false);
        } else {
            rows.push_back(
                LiteralRow("FETXT.NumClusters", std::to_string(w.m_ProjectileNumClusters), "NoOfCluster", true));
            rows.push_back(
                TextRow("FETXT.DetonationTrigger", clusterDetonation, "DetonationCluster", true, noClusters));
            rows.push_back(PowerRow("FETXT.ClusterSpread", c.m_ClusterSpread, "ClusterSpread", true, noClusters));
            DamageRows(&rows, c, true, noClusters);
        }
        break;
    case kWL_Thrown:
        if (page == 0) {
            rows.push_back(PayloadRow(w));
            rows.push_back(PowerRow("FETXT.MaxThrowStrength", w.m_ProjectileMaxPower, "MaxPower"));
            rows.push_back(TextRow("FETXT.AffectedByWind", YesNo(w.m_EffectedByWind), "EffectedByWind"));
            rows.push_back(TextRow("FETXT.DetonationTrigger", DetonationText(w.m_Detonate), "Detonation"));
            rows.push_back(TextRow("FETXT.Poison", YesNo(w.m_Poison), "BonusDamage"));
            DamageRows(&rows, w, false, false);
        } else {
            rows.push_back(
                LiteralRow("FETXT.NumClusters", std::to_string(w.m_ProjectileNumClusters) + " ", "NoOfCluster", true));
            rows.push_back(PowerRow("FETXT.ClusterSpread", c.m_ClusterSpread, "ClusterSpread", true, noClusters));
            rows.push_back(
                TextRow("FETXT.DetonationTrigger", clusterDetonation, "DetonationCluster", true, noClusters));
            DamageRows(&rows, c, true, noClusters);
        }
        break;
    case kWL_Dropped:
        // Fifteen rows do not fit the list's window: the weapon, its damage, then its clusters.
        if (page == 0) {
            rows.push_back(PayloadRow(w));
            rows.push_back(TextRow("FETXT.DetonationTrigger", DetonationText(w.m_Detonate), "Detonation"));
            // The fuse length counts only for the fused trigger; with any other the row is greyed.
            rows.push_back(
                TextRow("FETXT.FuseLength", FuseText(w.m_FuseTime), "FuseLength", false, w.m_Detonate != kWD_Fused));
            rows.push_back(TextRow("FETXT.BonusDamage", BonusText(w), "BonusDamage"));
        } else if (page == 1) {
            // Dropped weapons show their damage as numbers with one decimal, so DamageRows and its
            // power bars are not used, though the property names are the same.
            rows.push_back(LiteralRow("FETXT.LandDamage", Tenths(w.m_LandDamageRadius), "LandDamage"));
            rows.push_back(LiteralRow("FETXT.GribDamage", Tenths(w.m_GribDamageMagnitude), "GribDamage"));
            rows.push_back(LiteralRow("FETXT.BlastStrength", Tenths(w.m_Push), "BlastStrength"));
        } else {
            rows.push_back(
                LiteralRow("FETXT.NumClusters", std::to_string(w.m_ProjectileNumClusters), "NoOfCluster", true));
            rows.push_back(
                LiteralRow("FETXT.ClusterSpread", Tenths(c.m_ClusterSpread) + " ", "ClusterSpread", true, noClusters));
            rows.push_back(TextRow("FETXT.DetonationTrigger", DetonationText(c.m_Detonate), "DetonationCluster", true,
                                   noClusters));
            // Two conditions can disable this row: there are no clusters, or there are some but
            // their trigger is not the fuse.
            rows.push_back(TextRow("FETXT.FuseLength", FuseText(c.m_FuseTime), "FuseLengthCluster", true,
                                   noClusters || c.m_Detonate != kWD_Fused));
            rows.push_back(TextRow("FETXT.BonusDamage", BonusText(c), "BonusDamageCluster", true, noClusters));
            rows.push_back(
                LiteralRow("FETXT.LandDamage", Tenths(c.m_LandDamageRadius), "LandDamageCluster", true, noClusters));
            rows.push_back(
                LiteralRow("FETXT.GribDamage", Tenths(c.m_GribDamageMagnitude), "GribDamageCluster", true, noClusters));
            rows.push_back(
                LiteralRow("FETXT.BlastStrength", Tenths(c.m_Push), "BlastStrengthCluster", true, noClusters));
        }
        break;
    default:
        break;
    }
    return rows;
}

} // namespace

// Rebuilds the list from the weapon being edited, then the values beside it. If the weapon record,
// or its weapon or cluster part, is not there, it returns before touching the page or the list, so
// what was shown last stays.
void TeamControlService::RebuildFactoryList()
{
    XContainer* record = nullptr;
    // The class is checked as well as the result, because the static_cast below relies on it.
    if (ZefFailed(ZNGetDataContainer("ZND.EditWeapon", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&StoreWeaponFactory::sClass)) {
        TeamValues::LogLine("Failed to load data resource : ZND.EditWeapon\n");
        return;
    }
    const auto* edit = static_cast<const StoreWeaponFactory*>(record);
    const WeaponFactoryContainer* w = edit->m_Weapon.Get();
    const WeaponFactoryContainer* c = edit->m_Cluster.Get();
    if (w == nullptr || c == nullptr)
        return;
    const int32_t launch = int32_t(w->GetProjectileLaunchType());
    // Another launch type starts at its first page. Without this, going from page 2 of a launched
    // weapon to a thrown one would land on the cluster page instead of the payload.
    if (launch != m_FactoryLaunchType) {
        m_FactoryLaunchType = launch;
        m_FactoryPage = 0;
    }
    // Both tables are indexed by launch type, so their order must match its values; a new type
    // needs an entry in each, a higher limit in the test below and a case in FactoryRows.
    static const int32_t kPageCounts[] = {1, 3, 2, 3};
    static const char* const kTitles[] = {"FETXT.AirStrike", "FETXT.Launched", "FETXT.Thrown", "FETXT.Dropped"};
    const bool known = launch >= 0 && launch < 4;
    m_FactoryPageCount = known ? kPageCounts[launch] : 1;
    // Brings a page beyond the end back to the last one: page 3 of 3 becomes 2. The count is at
    // least 1, so the result cannot fall below 0.
    if (m_FactoryPage >= m_FactoryPageCount)
        m_FactoryPage = m_FactoryPageCount - 1;
    // The rows are changed through an edit, whose end tells the list on the screen to show them.
    ZefPtr<XDataResource> listValue;
    DataResourceEdit listEdit;
    XContainer* listRecord = ZefSucceeded(ZNGetDataResource("ZNFE.WeaponFactory1List", &listValue)) && listValue
                                 ? listValue->BeginEdit(&listEdit)
                                 : nullptr;
    // The edit is ended on this path as well, and only the list and its title are skipped; the
    // cost, page and payload values below are still updated.
    if (listRecord == nullptr || !listRecord->GetClass()->IsDerivedFrom(&ZNFE_ListBoxContents::sClass)) {
        (void)listEdit.EndEdit();
        TeamValues::LogLine("Failed to load data resource : ZNFE.WeaponFactory1List\n");
    } else {
        auto* list = static_cast<ZNFE_ListBoxContents*>(listRecord);
        // The old rows are cleared first, since the new ones are appended; otherwise each rebuild
        // would add to the list.
        if (list->m_Rows.GetCount() > 0)
            (void)list->m_Rows.Remove(0, list->m_Rows.GetCount()); // removing every row cannot fail
        for (const FactoryRow& row : FactoryRows(*w, *c, m_FactoryPage))
            (void)list->m_Rows.Append(MakeFactoryRow(row).Get()); // a row the list cannot take is left out
        std::string title;
        // If the text cannot be read, the text id itself becomes the title. An unknown launch type
        // leaves it empty.
        if (known && !TeamValues::ReadText(kTitles[launch], &title))
            title = kTitles[launch];
        TeamValues::SetText("ZNFE.WeaponFactoryType", title.c_str());
        (void)listEdit.EndEdit(); // the list's own refresh cannot fail the rebuild
    }
    (void)ComputeWeaponCost(*w, *c);
    // On page 0 of 3 next is 1 and previous is 0; on page 2 it is the reverse. With a single page
    // both are 0.
    SetDataNumber("ZNFE.EnableWFPageNext", m_FactoryPage < m_FactoryPageCount - 1 ? 1 : 0);
    SetDataNumber("ZNFE.EnableWFPagePrev", m_FactoryPage > 0 ? 1 : 0);
    // Taken as unsigned so that a negative id would become a very large number and fail the test
    // below. Ids from kWP_Bullet upwards clear the preview payload.
    const uint32_t payload = uint32_t(w->GetPayloadResourceId());
    TeamValues::SetText("ZND.CurrentDroppedPayload",
                        payload < kWP_Bullet ? FactoryProjectileResourceName(payload).c_str() : "");
    // Pages are counted from 0 but shown from 1: page 0 of 3 reads the text "FETXT.Page1" and adds
    // "/3".
    const std::string pageName = "FETXT.Page" + std::to_string(m_FactoryPage + 1);
    TeamValues::SetText("ZNFE.MissionPage",
                        (TeamValues::Text(pageName.c_str()) + "/" + std::to_string(m_FactoryPageCount)).c_str());
}
