#pragma once
// The item shop: a front-end Grib standing as the shopkeeper behind a counter mesh. It fills the
// stock list "ZNFE.ItemShop.StockList" with what is on sale (a heading per kind, then the items
// with their prices, the affordable ones leading to a confirmation pop-up), sells an item once
// the pop-up confirms, lowers the coin balance "ZNFE.Shop.Balance" and cheers, or shakes its
// head when the sale cannot be made. The list is rebuilt after every sale and on a category
// message. The menu task hands it "Shop.BuyItem" and "Shop.ToggleCategory".
//
// Only an item on sale (requirements met) and within the balance is sold: prices and balances are
// compared as the unsigned numbers they are. Without a display there is no counter mesh and the
// shop sells all the same. Main thread only.
#include "code/brantle/frontend/ZNFE_GribEntity.h"

#include <cstdint>
#include <string>
#include <vector>

class XMeshInstance;
class ZNFE_ListBoxContents;
class ZNFE_ShopDesc;

class ZNFE_ShopControlEntity : public ZNFE_GribEntity
{
public:
    static constexpr const char* kCounterMesh = "ZN.Mesh.ItemShop";
    static constexpr const char* kStockList = "ZNFE.ItemShop.StockList";
    static constexpr const char* kBalance = "ZNFE.Shop.Balance";
    static constexpr const char* kConfirmPopUp = "ZNFEP.ConfirmBuyItem";
    // The word of "Shop.BuyItem" that confirms the sale awaiting confirmation.
    static constexpr const char* kConfirmWord = "NOW";
    static constexpr float kRowHeight = 25.0f;

    ZNFE_ShopControlEntity();
    ~ZNFE_ShopControlEntity() override;

    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    // The shopkeeper minds the counter, not the mouse.
    bool FollowMouse() override { return false; }
    // The shopkeeper says why it shakes its head (the coins do not cover the price) or thanks
    // for a sale, in "ZNFE.Shop.Answer".
    void OnAnimRequested(const std::string& anim) override;
    static constexpr const char* kAnswer = "ZNFE.Shop.Answer";
    // Not before the counter's outro has played.
    bool IsFinished() const override;
    void SetActive(bool closeNow, bool alsoFollowingSiblings) override;

    // The Grib, the counter around it, the stock list and the counter's intro.
    void InitialiseShop();
    void ShutdownShop();

    void CreateCounterMesh();
    void PlaceInCounter();
    void BuildStockList();
    // S_OK when sold; S_FALSE (nothing changed) for an item not on sale, unknown or too dear.
    ZefResult BuyItem(const char* itemName);
    ZefResult WriteSaveGame();
    void ToggleCategory(int32_t category) { (void)category; }

    // "Shop.BuyItem": an item's name awaits confirmation, the confirming word sells it.
    void OnBuyItem(const char* text);
    // "Shop.ToggleCategory": the list is built again.
    void OnToggleCategory(int32_t category);

    const std::string& GetAwaiting() const { return m_Awaiting; }
    XMeshInstance* GetCounter() const;
    bool IsOutroPlaying() const { return m_OutroPlaying != 0; }
    uint32_t GetListBuilds() const { return m_ListBuilds; }

private:
    void FillStock(ZNFE_ListBoxContents* list);
    // An item a bought set names: unlocked with it, whatever its own state.
    static void UnlockSetMember(const char* name);

    ZefPtr<ZNFE_ShopDesc> m_Shop;
    GraphicalInstanceHolder m_Counter;
    int32_t m_CounterClip = -1;
    std::string m_Awaiting;
    uint32_t m_ListBuilds = 0;
    uint8_t m_OutroPlaying = 0;
    uint8_t m_Started = 0;
};
