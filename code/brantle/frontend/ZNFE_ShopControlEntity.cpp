/*
 * Runs a shop menu: a Grib at a counter mesh and a stock list to buy from. InitialiseShop sets up
 * the Grib, moves its model into the counter and fills the list. A purchase goes through
 * OnBuyItem, which first keeps the item's name and asks, then calls BuyItem on the confirm word;
 * BuyItem changes the item and the balance and rebuilds the list from both. The outcome is written
 * to ZND.GribAnim, and OnAnimRequested has words for the same two animations. SetActive and
 * IsFinished tie the closing to the counter's outro.
 */
#include "code/brantle/frontend/ZNFE_ShopControlEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/frontend/TablePopulationRows.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The counter turns 30 degrees away about y.
constexpr float kCounterTurn = -0.5235988f;
constexpr float kCounterScale = 7.5f;

SceneBinIndex ShopBin(int32_t depth)
{
    // One bin above a mesh object of the same depth: depth 5 gives 36 here and 35 there.
    return SceneBinIndex(std::clamp(depth + 31, 0, 254));
}

// A text cell of the stock list.
ZefPtr<ZNFE_StringColumns> ShopText(const std::string& text, float width, ZNFE_GradientColours colour)
{
    ZefPtr<ZNFE_StringColumns> cell = TableNew<ZNFE_StringColumns>();
    cell->m_Text = XString(text.c_str());
    cell->m_Font = XString("FE.Font");
    cell->m_FontSize = 18.0f;
    cell->m_Width = width;
    // Widths are shares of the row: an item row gives 80 to the name and 20 to the price, a
    // heading 100 to its text.
    cell->m_WidthIsInPercent = true;
    cell->m_Justification = kEdgeJustifyCentreLeft;
    cell->m_KeepJustification = false;
    cell->m_KeepWhiteSpace = false;
    cell->m_ScaleTextToFit = false;
    cell->m_ColourFRONT_Normal = colour;
    cell->m_ColourFRONT_Highlight = kGC_Solid_White;
    cell->m_ColourFRONT_Disabled = kGC_Disabled_Grey;
    return cell;
}

ZefPtr<ZNFE_GapColumns> ShopGap()
{
    ZefPtr<ZNFE_GapColumns> gap = TableNew<ZNFE_GapColumns>();
    gap->m_ExpandToFitAvailableSpace = true;
    return gap;
}

ZefPtr<ZNFE_ListBoxRows> ShopRow(bool decorative)
{
    ZefPtr<ZNFE_ListBoxRows> row = TableNew<ZNFE_ListBoxRows>();
    row->m_RowHeight = ZNFE_ShopControlEntity::kRowHeight;
    row->m_Decorative = decorative;
    row->m_BorderWidthAdjust = 0.0f; // the rows span the list: a widened highlight would leave its frame
    return row;
}

// A decorative row of one text between two gaps (a kind's heading, the "all bought" line).
ZefPtr<ZNFE_ListBoxRows> ShopFramedRow(ZNFE_StringColumns* text)
{
    ZefPtr<ZNFE_ListBoxRows> row = ShopRow(true);
    TableAppend(row.Get(), ShopGap().Get());
    TableAppend(row.Get(), text);
    TableAppend(row.Get(), ShopGap().Get());
    return row;
}

// The shop's item of that name, or null.
ZNFE_UnlockableItem* ShopItem(const char* name)
{
    // The name may belong to a container of another class, so the class is tested before the cast.
    XContainer* record = nullptr;
    if (name == nullptr || name[0] == '\0' || ZNGetDataContainer(name, &record) != S_OK || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass))
        return nullptr;
    return static_cast<ZNFE_UnlockableItem*>(record);
}

} // namespace

ZNFE_ShopControlEntity::ZNFE_ShopControlEntity() = default;

ZNFE_ShopControlEntity::~ZNFE_ShopControlEntity()
{
    ShutdownShop();
}

void ZNFE_ShopControlEntity::SetDescription(ZNFE_BaseItemDesc* descriptor)
{
    // Another kind of descriptor leaves m_Shop null, and InitialiseShop then does nothing, while
    // the Grib base still receives it.
    m_Shop = descriptor != nullptr && descriptor->GetClass()->IsDerivedFrom(&ZNFE_ShopDesc::sClass)
                 ? static_cast<ZNFE_ShopDesc*>(descriptor)
                 : nullptr;
    ZNFE_GribEntity::SetDescription(descriptor);
}

bool ZNFE_ShopControlEntity::IsA(const char* className) const
{
    return (className != nullptr && std::strcmp(className, "ZNFE_ShopControlEntity") == 0) ||
           ZNFE_GribEntity::IsA(className);
}

XMeshInstance* ZNFE_ShopControlEntity::GetCounter() const
{
    return m_Counter && m_Counter->GetKind() == kResourceKindMesh ? static_cast<XMeshInstance*>(m_Counter.Get())
                                                                  : nullptr;
}

void ZNFE_ShopControlEntity::InitialiseShop()
{
    if (m_Shop == nullptr || m_Started != 0)
        return;
    m_Started = 1;
    // The Grib is set up first, because PlaceInCounter takes its node and model and gives up
    // without them.
    Initialise();
    PlaceInCounter();
    BuildStockList();
    (void)ZNSetDataString(kAnswer, ""); // the shopkeeper has said nothing yet
    if (XMeshInstance* counter = GetCounter())
        if (ZefFailed(counter->PlayAnim("Intro1Source1", &m_CounterClip, 1.0f, 0.0f, 0.0f, false, false)))
            m_CounterClip = -1; // a counter without its intro stands still
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Shop: open with " << ZNDataUintOr(kBalance, 0) << " coins\n";
}

void ZNFE_ShopControlEntity::ShutdownShop()
{
    if (m_Counter && GetModel() != nullptr)
        (void)m_Counter->DetachChild(GetModel()); // the Grib's model goes with the Grib
    m_Counter.Reset();
    m_CounterClip = -1;
    m_OutroPlaying = 0;
    // Lets InitialiseShop run again.
    m_Started = 0;
    Shutdown();
}

void ZNFE_ShopControlEntity::CreateCounterMesh()
{
    if (m_Shop == nullptr || ZefGetExistingGraphicalResourceManager() == nullptr)
        return;
    const SceneBinIndex bin = ShopBin(GetDepth());
    if (ZefFailed(ZNSetGraphicalInstance(kCounterMesh, &m_Counter, bin, kResourceKindMesh))) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "Failed to create Mesh : " << kCounterMesh << "\n";
        return;
    }
    if (FrontEndService* frontEnd = FrontEndService::GetInstance())
        if (XDirectionalLight* light = frontEnd->GetMeshLight(bin))
            (void)GetCounter()->AddLight(light); // refused: drawn unlit
}

void ZNFE_ShopControlEntity::PlaceInCounter()
{
    CreateCounterMesh();
    XGraphicalInstanceCore* counter = m_Counter.Get();
    XGraphicalInstanceCore* node = GetNode();
    XGraphicalInstanceCore* model = GetModel();
    // All three are needed. With one missing the Grib stays under its own node, since nothing has
    // been detached yet.
    if (counter == nullptr || node == nullptr || model == nullptr)
        return;
    // The Grib stands at the counter's locator instead of under its own node.
    (void)node->DetachChild(model);                    // a model never attached has nothing to leave
    (void)node->AttachChild(counter, nullptr);         // refused: the counter stands alone
    (void)counter->AttachChild(model, "GribLocator");  // refused: the Grib stands beside it
    (void)model->SetPosition(0.0f, 0.0f, 0.0f, false); // looks only
    (void)model->SetScale(1.0f, 1.0f, 1.0f, false);    // as above
    // The position is negated on each axis, so (10, -5, 0) puts the counter at (-10, 5, 0)
    // relative to the Grib's node.
    const XVector3& at = m_Shop->m_Position;
    (void)counter->SetPosition(-at.x, -at.y, -at.z, false);                      // as above
    (void)counter->SetRotation(0.0f, kCounterTurn, 0.0f, false);                 // as above
    (void)counter->SetScale(kCounterScale, kCounterScale, kCounterScale, false); // as above
}

void ZNFE_ShopControlEntity::BuildStockList()
{
    DataResourceEdit guard;
    // The list is emptied and refilled inside one edit, so its hooks get the finished list rather
    // than rows in the making.
    ZNFE_ListBoxContents* list = TableOpenEmptiedList(kStockList, &guard);
    if (list == nullptr)
        return;
    FillStock(list);
    ++m_ListBuilds;
    (void)guard.EndEdit(); // the list's hooks redraw it
}

void ZNFE_ShopControlEntity::FillStock(ZNFE_ListBoxContents* list)
{
    MissionService* missions = MissionService::GetInstance();
    // Without the mission service the list stays empty.
    if (missions == nullptr)
        return;
    const uint32_t balance = ZNDataUintOr(kBalance, 0);
    // Filled by the first loop, which adds the item rows, and read by the second, which adds a
    // heading for the kinds found. Headings are therefore appended after the items, and the order
    // shown depends on m_Sort.
    bool onSale[kURT_NumTypes] = {};
    const uint32_t count = missions->CountUnlockables();
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = missions->GetUnlockableName(i);
        ZNFE_UnlockableItem* item = ShopItem(name.c_str());
        if (item == nullptr || !item->IsPurchasable())
            continue;
        const uint32_t type = uint32_t(item->m_Type);
        // The type comes from data, so it is checked before it indexes onSale.
        if (type < kURT_NumTypes)
            onSale[type] = true;
        const std::string shown = TableTextOf(item->m_DescriptionName.c_str());
        // Room for the ten digits of the largest 32-bit number and the closing zero.
        char price[16];
        std::snprintf(price, sizeof price, "%u", unsigned(item->m_Value));
        ZefPtr<ZNFE_ListBoxRows> row = ShopRow(false);
        TableAppend(row.Get(), ShopText(shown, 80.0f, kGC_Solid_White).Get());
        TableAppend(row.Get(), ShopGap().Get());
        TableAppend(row.Get(), ShopText(price, 20.0f, kGC_List_Data_Orange).Get());
        // A balance equal to the price is enough. An affordable row puts the shown name in Q.Name
        // and the resource name in Shop.BuyItem, since BuyItem looks the item up by resource; a
        // dearer row only asks for ShakeHead, the animation that goes with the text for too few
        // coins.
        if (balance >= item->m_Value)
            TableSetActions(row->m_Messages_Selected,
                            {"ZNMsg.SetDataResource^Q.Name^" + shown, std::string("Shop.BuyItem$") + name});
        else
            TableSetActions(row->m_Messages_Selected, {"ZNMsg.SetDataResource^ZND.GribAnim^ShakeHead"});
        // The key is the kind's number followed by the shown name: kind 2 and Hat give 2Hat, which
        // keeps a kind together and its items in order of name.
        row->m_Sort = XString((std::to_string(type) + shown).c_str());
        TableAppendRow(list, row.Get());
    }
    bool anyOnSale = false;
    for (uint32_t type = kURT_SoundBank; type <= kURT_CharacterSetItem; ++type) {
        if (!onSale[type])
            continue;
        anyOnSale = true;
        ZefPtr<ZNFE_StringColumns> text = ShopText(
            TableTextOf(("FETXT.Unlockable.Type." + std::to_string(type)).c_str()), 100.0f, kGC_List_Lable_Blue);
        text->m_ScaleTextToFit = true;
        ZefPtr<ZNFE_ListBoxRows> heading = ShopFramedRow(text.Get());
        // The heading's key sorts before its kind's items.
        heading->m_Sort = XString(std::to_string(type).c_str());
        TableSetActions(heading->m_Messages_Selected, {"Shop.ToggleCategory#" + std::to_string(type)});
        TableAppendRow(list, heading.Get());
    }
    if (anyOnSale)
        return;
    for (int blank = 0; blank < 3; ++blank)
        TableAppendRow(list, ShopRow(true).Get());
    // While this lock holds, the line speaks of the available items; once it is open, of all
    // items.
    const char* line =
        missions->IsLocked("Lock.Scheme.KitchenSink") ? "FETXT.BoughtAvailableItems" : "FETXT.BoughtAllItems";
    ZefPtr<ZNFE_StringColumns> text = ShopText(TableTextOf(line), 100.0f, kGC_List_Lable_Blue);
    text->m_FontSize = 20.0f;
    text->m_Justification = kEdgeJustifyCentreCentre;
    text->m_ScaleTextToFit = true;
    TableAppendRow(list, ShopFramedRow(text.Get()).Get());
    // Nothing to choose: the focus goes to the way back.
    (void)ZNFE_PostActionMessage("ZNMsg.SelectItem$NAV Prev");
}

// Refusals come back as S_FALSE with nothing changed. By the HRESULT convention that is a success
// code, so callers must compare with S_OK, as OnBuyItem does.
ZefResult ZNFE_ShopControlEntity::BuyItem(const char* itemName)
{
    ZefPtr<XDataResource> value;
    if (itemName == nullptr || ZNGetDataResource(itemName, &value) != S_OK || value == nullptr)
        return S_FALSE;
    // The checks need the record, and that comes from BeginEdit, so the refusals below have to end
    // the edit too.
    DataResourceEdit guard;
    XContainer* record = value->BeginEdit(&guard);
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass)) {
        (void)guard.EndEdit();
        return S_FALSE;
    }
    auto* item = static_cast<ZNFE_UnlockableItem*>(record);
    // Read once for both the test and the payment. The test keeps the later subtraction from
    // wrapping below zero: 500 coins and a price of 120 leave 380.
    const uint32_t balance = ZNDataUintOr(kBalance, 0);
    // Only what is on sale, and never for more than the balance.
    if (!item->IsPurchasable() || item->m_Value > balance) {
        (void)guard.EndEdit();
        return S_FALSE;
    }
    // Price and member names are copied while the edit is open, because the record is not used
    // once it has ended.
    const uint32_t price = item->m_Value;
    item->m_State = kUS_Unlocked;
    std::vector<std::string> members;
    if (const auto* set = dynamic_cast<const ZNFE_UnlockableItemSet*>(item))
        for (uint32_t i = 0; i < set->m_CharacterSetItems.GetCount(); ++i)
            members.emplace_back(set->m_CharacterSetItems[i].c_str());
    (void)guard.EndEdit();
    // A set is bought whole: each item it names comes with it (one level: a set named in a set
    // opens only itself, so a set that names itself, or a ring of sets, ends).
    for (const std::string& member : members)
        UnlockSetMember(member.c_str());
    (void)ZNSetDataInt(kBalance, int32_t(balance - price)); // the same bits as the unsigned balance
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Shop: bought " << itemName << " for " << price << " coins, " << (balance - price) << " left\n";
    // Comes last so that the rows are made from the new state and balance: other items may have
    // become too dear with this purchase.
    BuildStockList();
    return S_OK;
}

// Opens the item without asking for its price or whether it is on sale; a name that leads to no
// unlockable item is passed over.
void ZNFE_ShopControlEntity::UnlockSetMember(const char* name)
{
    ZefPtr<XDataResource> value;
    if (ZNGetDataResource(name, &value) != S_OK || value == nullptr)
        return;
    DataResourceEdit guard;
    XContainer* record = value->BeginEdit(&guard);
    if (record != nullptr && record->GetClass()->IsDerivedFrom(&ZNFE_UnlockableItem::sClass))
        static_cast<ZNFE_UnlockableItem*>(record)->m_State = kUS_Unlocked;
    (void)guard.EndEdit();
}

ZefResult ZNFE_ShopControlEntity::WriteSaveGame()
{
    return ZNWriteSaveGame();
}

void ZNFE_ShopControlEntity::OnBuyItem(const char* text)
{
    if (text == nullptr || IsClosing())
        return;
    if (std::strcmp(text, kConfirmWord) == 0) {
        // The name is taken out before the sale, so a second confirm word finds nothing to sell
        // and gets ShakeHead.
        const std::string item = m_Awaiting;
        m_Awaiting.clear();
        const bool sold = !item.empty() && BuyItem(item.c_str()) == S_OK;
        (void)ZNSetDataString("ZND.GribAnim", sold ? "Cheer" : "ShakeHead");
        return;
    }
    // A new name replaces one still waiting for its confirm word, so at most one item is pending.
    m_Awaiting = text;
    (void)ZNFE_PostActionMessage((std::string("ZNMsg.CreatePopUp$") + kConfirmPopUp).c_str());
}

void ZNFE_ShopControlEntity::OnAnimRequested(const std::string& anim)
{
    // Other animations have no words and leave the answer as it is.
    const char* said = anim == "ShakeHead" ? "FETXT.Shop.NotEnoughCoins" : anim == "Cheer" ? "FETXT.Shop.Thanks" : "";
    if (said[0] == '\0')
        return;
    const char* text = nullptr;
    // A missing text shows its own resource name between angle brackets, so the gap can be seen in
    // the menu.
    const std::string answer =
        ZNGetDataString(said, &text) == S_OK && text != nullptr ? text : ">" + std::string(said) + "<";
    (void)ZNSetDataString(kAnswer, answer.c_str()); // a menu without the answer's value says nothing
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Shop: the shopkeeper says " << answer.c_str() << "\n";
}

void ZNFE_ShopControlEntity::OnToggleCategory(int32_t category)
{
    if (IsClosing())
        return;
    ToggleCategory(category);
    BuildStockList();
}

void ZNFE_ShopControlEntity::SetActive(bool closeNow, bool alsoFollowingSiblings)
{
    // The outro starts before the base call, while IsClosing still tells a first request from a
    // repeat; a repeat does not restart the clip.
    if (!closeNow && !IsClosing())
        if (XMeshInstance* counter = GetCounter()) {
            m_OutroPlaying =
                ZefSucceeded(counter->PlayAnim("Outro", &m_CounterClip, 1.0f, 0.0f, 0.0f, false, false)) ? 1 : 0;
        }
    ZNFE_GribEntity::SetActive(closeNow, alsoFollowingSiblings);
}

bool ZNFE_ShopControlEntity::IsFinished() const
{
    XMeshInstance* counter = GetCounter();
    // Without a counter there is no outro to wait for.
    if (counter == nullptr)
        return ZNFE_GribEntity::IsFinished();
    // m_OutroPlaying records that the outro was started and is not cleared when it ends. It is
    // needed because m_CounterClip holds the intro's handle before that, and the end of the intro
    // must not count as the end of the shop.
    return ZNFE_GribEntity::IsFinished() && m_OutroPlaying != 0 && !counter->IsAnimActive(m_CounterClip);
}
