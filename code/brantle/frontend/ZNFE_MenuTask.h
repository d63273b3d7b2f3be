#pragma once
// The task that carries one root menu: FrontEndService makes it (through its menu factory), tells
// it its layer, description and name, and adds it; on initialisation it builds the item tree,
// registers the menu's share of the common message set and hands every message it hears to the
// menu; its graphic draws the items. Items whose classes have no logic here yet stand in as plain items, so the tree
// keeps its shape and names. A menu that has gone out removes its task on the next update. Main thread only.
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_MenuEntity.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "engine/kernel/tasks/Entity.h"

#include <memory>
#include <vector>

class ZNFE_MenuTask : public Entity, public FrontEndMenuEntity, private ZNFE_ItemFactory
{
    ZEF_DECLARE_CLASS(ZNFE_MenuTask, Entity, "{0F486C06-9C21-4630-8F49-2EC3EF9EDB24}")
public:
    ZNFE_MenuTask();
    ~ZNFE_MenuTask() override;

    void SetPopUpLayer(uint32_t layer) override;
    void SetSceneBin(uint32_t bin) override { m_SceneBin = bin; }
    ZefResult InitFromDescription(ZNFE_MenuDescription* description) override;
    void SetMenuName(const char* name) override;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    // Installs the menu factory of FrontEndService (none: null); a program linking the front end
    // has it installed when it starts.
    static void Install(bool on);

    ZNFE_MenuEntity& GetMenu();
    size_t GetItemCount() const { return m_Items.size(); }
    // The items' pictures (null until the menu makes them).
    const ZNFE_MenuGraphic* GetGraphic() const { return m_Graphic.get(); }

private:
    ZNFE_BaseItem* CreateItem(ZNFE_BaseItemDesc* descriptor, const char* entityClass) override;
    void Build(ZNFE_BaseItem* item);
    void ListenToLists();
    void ListenToGribpot();
    void ListenToGribControl();
    void ListenToFactoryMesh();
    void ListenToShop();
    void BuildPending();

    class Menu;
    std::unique_ptr<Menu> m_Menu;
    std::unique_ptr<ZNFE_MenuGraphic> m_Graphic;
    std::vector<std::unique_ptr<ZNFE_BaseItem>> m_Items;
    std::vector<MessageInterestHolder> m_Interests;
    std::vector<ZNFE_BaseItem*> m_PendingBuilds;
    MessageInterestHolder m_ListInterest;
    bool m_ListenToLists = false;
    MessageInterestHolder m_GribpotInterest;
    bool m_ListenToGribpot = false;
    MessageInterestHolder m_GribControlInterest;
    bool m_ListenToGribControl = false;
    MessageInterestHolder m_FactoryMeshInterest;
    bool m_ListenToFactoryMesh = false;
    MessageInterestHolder m_ShopInterests[2];
    bool m_ListenToShop = false;
    bool m_Built = false;
    bool m_Building = false;
    uint32_t m_SceneBin = 0;
};
