/*
 * Runs one root menu as a task: makes its items from class names, starts them, passes messages on
 * and advances them each frame. Initialisation builds the tree under m_Menu, registers the message
 * interests and sets m_Built; items added later wait in m_PendingBuilds until BuildPending starts
 * them. Messages go either to items of one class, through interests the ListenTo methods register,
 * or to m_Menu for the common set. m_Items owns the items, while the graphic and the queue work
 * with bare pointers. Removal goes through a flag: m_Menu sets Gone, and the next Update removes
 * the task.
 */
#include "code/brantle/frontend/ZNFE_MenuTask.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/frontend/PopUpService.h"
#include "code/brantle/frontend/ZNFE_BriefingEntity.h"
#include "code/brantle/frontend/ZNFE_ButtonEntity.h"
#include "code/brantle/frontend/ZNFE_DetailButtonEntity.h"
#include "code/brantle/frontend/ZNFE_FlagObjectEntity.h"
#include "code/brantle/frontend/ZNFE_GetControllerInputEntity.h"
#include "code/brantle/frontend/ZNFE_GribEntity.h"
#include "code/brantle/frontend/ZNFE_GribpotControlEntity.h"
#include "code/brantle/frontend/ZNFE_ImageViewEntity.h"
#include "code/brantle/frontend/ZNFE_InputEntity.h"
#include "code/brantle/frontend/ZNFE_LandscapeEntity.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"
#include "code/brantle/frontend/ZNFE_MeshObjectEntity.h"
#include "code/brantle/frontend/ZNFE_MeshObjectParticleEntity.h"
#include "code/brantle/frontend/ZNFE_ShopControlEntity.h"
#include "code/brantle/frontend/ZNFE_SoftwareKeyboardEntity.h"
#include "code/brantle/frontend/ZNFE_TextBoxEntity.h"
#include "code/brantle/frontend/ZNFE_TextEditBoxEntity.h"
#include "code/brantle/frontend/ZNFE_TextScrollerEntity.h"
#include "code/brantle/frontend/ZNFE_TitleControlEntity.h"
#include "code/brantle/frontend/ZNFE_TrophyCabinetEntity.h"
#include "code/brantle/frontend/ZNFE_TrophyEntity.h"
#include "code/brantle/frontend/ZNFE_WeaponFactoryMeshEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstring>

// The root menu. Being removed only sets Gone, which HandleMessage and Update read, so the task
// ends from its own Update and not from inside a call on the menu it owns.
class ZNFE_MenuTask::Menu : public ZNFE_MenuEntity
{
public:
    void OnRemoved() override { Gone = true; }
    bool Gone = false;
};

namespace {

// Items that look like what they are but have no behaviour of their own yet.
class MenuTaskStandIn : public ZNFE_BaseNavItem
{
public:
    // Keeps the pointer and makes no copy, so the class name must outlive the item.
    explicit MenuTaskStandIn(const char* entityClass) : m_EntityClass(entityClass) {}
    bool IsA(const char* className) const override
    {
        // Answers to the name of the class it stands in for, so a lookup by class name still finds
        // it; a null name goes straight to the base class.
        return (className != nullptr && std::strcmp(className, m_EntityClass) == 0) || ZNFE_BaseNavItem::IsA(className);
    }

private:
    const char* m_EntityClass;
};

// A program that has the front end makes its root menus as menu tasks, as a class made by its
// GUID would be: the factory is in place before the flow starts.
struct MenuTaskInstaller
{
    MenuTaskInstaller() { ZNFE_MenuTask::Install(true); }
};
// Its constructor runs during static initialisation, before main in the usual case. The order
// across source files is not fixed by the language, so SetMenuFactory must not rely on globals
// that another file initialises at run time.
const MenuTaskInstaller s_MenuTaskInstaller;

// The task manager's time, which the slot machine's spins are timed by (0 without one).
uint32_t ZNFE_MenuTaskTime()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

// Key repeat in edit boxes is for the game's own menus only.
bool MenuTaskInGame()
{
    // Without a flow service this is false, so edit boxes start as they do outside the game.
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

} // namespace

// The menu exists from construction because the layer, description and name are written to it
// before the initialise message arrives.
ZNFE_MenuTask::ZNFE_MenuTask() : m_Menu(std::make_unique<Menu>()) {}

// Defined here and not in the header: deleting through unique_ptr needs the complete Menu class,
// which the header only declares.
ZNFE_MenuTask::~ZNFE_MenuTask() = default;

void ZNFE_MenuTask::Install(bool on)
{
    // The factory captures nothing and makes a new task on each call. Install(false) sets a null
    // factory.
    if (on)
        FrontEndService::SetMenuFactory(
            [] { return ZefPtr<BaseTask>(static_cast<BaseTask*>(ZNFE_MenuTask::sClass.CreateInstance())); });
    else
        FrontEndService::SetMenuFactory(nullptr);
}

// Valid for the whole life of the task: m_Menu is set in the constructor and never reset, even
// after Gone is set.
ZNFE_MenuEntity& ZNFE_MenuTask::GetMenu()
{
    return *m_Menu;
}

void ZNFE_MenuTask::SetPopUpLayer(uint32_t layer)
{
    m_Menu->SetLayer(int32_t(layer));
    // The depth offset is read at the moment of the call and does not depend on the layer
    // argument, so a later change in PopUpService reaches the menu only when this is called again.
    m_Menu->SetDepth(PopUpService::GetLayerDepthOffset());
}

ZefResult ZNFE_MenuTask::InitFromDescription(ZNFE_MenuDescription* description)
{
    // A null description is refused and the menu keeps what it had. A valid one has to arrive
    // before the initialise message, since that is when the menu binds its data and makes its
    // children.
    if (description == nullptr)
        return E_FAIL;
    m_Menu->SetDescription(description);
    return S_OK;
}

void ZNFE_MenuTask::SetMenuName(const char* name)
{
    m_Menu->SetMenuName(name);
}

ZNFE_BaseItem* ZNFE_MenuTask::CreateItem(ZNFE_BaseItemDesc* descriptor, const char* entityClass)
{
    std::unique_ptr<ZNFE_BaseItem> item;
    if (std::strcmp(entityClass, "ZNFE_ButtonEntity") == 0)
        item = std::make_unique<ZNFE_ButtonEntity>();
    else if (std::strcmp(entityClass, "ZNFE_InputEntity") == 0)
        item = std::make_unique<ZNFE_InputEntity>();
    else if (std::strcmp(entityClass, "ZNFE_SoftwareKeyboardEntity") == 0)
        item = std::make_unique<ZNFE_SoftwareKeyboardEntity>();
    else if (std::strcmp(entityClass, "ZNFE_TextEditBoxEntity") == 0)
        item = std::make_unique<ZNFE_TextEditBoxEntity>();
    else if (std::strcmp(entityClass, "ZNFE_TextBoxEntity") == 0)
        item = std::make_unique<ZNFE_TextBoxEntity>();
    else if (std::strcmp(entityClass, "ZNFE_TitleControlEntity") == 0)
        item = std::make_unique<ZNFE_TitleControlEntity>();
    else if (std::strcmp(entityClass, "ZNFE_DetailButtonEntity") == 0)
        item = std::make_unique<ZNFE_DetailButtonEntity>();
    else if (std::strcmp(entityClass, "ZNFE_TextScrollerEntity") == 0)
        item = std::make_unique<ZNFE_TextScrollerEntity>();
    else if (std::strcmp(entityClass, "ZNFE_GetControllerInputEntity") == 0)
        item = std::make_unique<ZNFE_GetControllerInputEntity>();
    else if (std::strcmp(entityClass, "ZNFE_GribpotControlEntity") == 0)
        item = std::make_unique<ZNFE_GribpotControlEntity>();
    else if (std::strcmp(entityClass, "ZNFE_ListControlEntity") == 0)
        item = std::make_unique<ZNFE_ListControlEntity>();
    else if (std::strcmp(entityClass, "ZNFE_LandscapeEntity") == 0)
        item = std::make_unique<ZNFE_LandscapeEntity>();
    else if (std::strcmp(entityClass, "ZNFE_ShopControlEntity") == 0)
        item = std::make_unique<ZNFE_ShopControlEntity>();
    else if (std::strcmp(entityClass, "ZNFE_MeshObjectEntity") == 0)
        item = std::make_unique<ZNFE_MeshObjectEntity>();
    else if (std::strcmp(entityClass, "ZNFE_MeshObjectParticleEntity") == 0)
        item = std::make_unique<ZNFE_MeshObjectParticleEntity>();
    else if (std::strcmp(entityClass, "ZNFE_GribEntity") == 0)
        item = std::make_unique<ZNFE_GribEntity>();
    else if (std::strcmp(entityClass, "ZNFE_FlagObjectEntity") == 0)
        item = std::make_unique<ZNFE_FlagObjectEntity>();
    else if (std::strcmp(entityClass, "ZNFE_WeaponFactoryMeshEntity") == 0)
        item = std::make_unique<ZNFE_WeaponFactoryMeshEntity>();
    else if (std::strcmp(entityClass, "ZNFE_ImageViewEntity") == 0)
        item = std::make_unique<ZNFE_ImageViewEntity>();
    else if (std::strcmp(entityClass, "ZNFE_MenuEntity") == 0)
        item = std::make_unique<ZNFE_MenuEntity>();
    else if (std::strcmp(entityClass, "ZNFE_TrophyCabinetEntity") == 0)
        item = std::make_unique<ZNFE_TrophyCabinetEntity>();
    else if (std::strcmp(entityClass, "ZNFE_TrophyEntity") == 0)
        item = std::make_unique<ZNFE_TrophyEntity>();
    else if (std::strcmp(entityClass, "ZNFE_BriefingEntity") == 0)
        item = std::make_unique<ZNFE_BriefingEntity>();
    else
        item = std::make_unique<MenuTaskStandIn>(entityClass);
    item->SetDescription(descriptor);
    // m_Items only grows until the task is destroyed; closing items are skipped, not erased.
    // Pointers to items therefore stay valid even when the vector reallocates, but iterators and
    // references into the vector do not.
    m_Items.push_back(std::move(item));
    // Who starts the item depends on the phase. Before m_Built, the initialise message hands the
    // root's children to Build; while m_Building is set, the walk in Build collects the children
    // it makes; otherwise the item is queued here for BuildPending.
    ZNFE_BaseItem* made = m_Items.back().get();
    // An item of "ZNMsg.AddItem" starts once it is linked (it takes its layer from its parent).
    if (m_Built && !m_Building)
        m_PendingBuilds.push_back(made);
    return made;
}

// Starts an item and the descendants that CreateChildren makes. Each one binds its data, is
// initialised according to its class, makes its children, begins its incoming transition and joins
// the graphic, in that order.
void ZNFE_MenuTask::Build(ZNFE_BaseItem* item)
{
    // Breadth first through the items made here: the tree is bounded, the walk is a loop.
    std::vector<ZNFE_BaseItem*> pending{item};
    // One reading serves the whole walk, so the incoming transitions of a subtree begin at the
    // same moment.
    const uint32_t now = uint32_t(ZefGetTimeMs());
    // Keeps CreateItem from queueing the children made below. They would otherwise be built twice,
    // once by this walk and again by BuildPending.
    m_Building = true;
    while (!pending.empty()) {
        // The newest entry is taken first. If an item makes children A and B, B and everything
        // below it are built before A.
        ZNFE_BaseItem* next = pending.back();
        pending.pop_back();
        next->BindData();
        // The first cast that succeeds ends the chain, so a class derived from another one tested
        // here has to come before its base.
        if (auto* button = dynamic_cast<ZNFE_ButtonEntity*>(next))
            button->Initialise();
        else if (auto* box = dynamic_cast<ZNFE_TextBoxEntity*>(next)) {
            // Items that measure text get the measure before they are initialised. If the graphic
            // has none, they start without one being set here.
            if (m_Graphic != nullptr && m_Graphic->GetMeasure() != nullptr)
                box->SetMeasure(m_Graphic->GetMeasure(box->GetFontName()));
            box->Initialise(now);
            // An edit box is also a text box, so it needs both steps: the text box start above,
            // then its own edit start, which is told whether the game is running.
            if (auto* edit = dynamic_cast<ZNFE_TextEditBoxEntity*>(next))
                edit->InitialiseEdit(now, MenuTaskInGame());
        } else if (auto* title = dynamic_cast<ZNFE_TitleControlEntity*>(next))
            title->Initialise();
        else if (auto* list = dynamic_cast<ZNFE_ListControlEntity*>(next)) {
            if (m_Graphic != nullptr && m_Graphic->GetMeasure() != nullptr)
                list->SetMeasure(m_Graphic->GetMeasure());
            list->Initialise(now);
            ListenToLists();
        } else if (auto* detail = dynamic_cast<ZNFE_DetailButtonEntity*>(next)) {
            if (m_Graphic != nullptr && m_Graphic->GetMeasure() != nullptr)
                detail->SetMeasure(m_Graphic->GetMeasure());
            detail->Initialise();
        } else if (auto* scroller = dynamic_cast<ZNFE_TextScrollerEntity*>(next)) {
            if (m_Graphic != nullptr && m_Graphic->GetMeasure() != nullptr)
                scroller->SetMeasure(m_Graphic->GetMeasure());
            scroller->Initialise(now);
        } else if (auto* pot = dynamic_cast<ZNFE_GribpotControlEntity*>(next)) {
            // Uses the task manager's time, not now, as do the mesh items and the factory preview.
            // The two clocks are separate sources, and a start time from one can't be compared
            // with a reading of the other.
            pot->Initialise(ZNFE_MenuTaskTime());
            ListenToGribpot();
        } else if (auto* capture = dynamic_cast<ZNFE_GetControllerInputEntity*>(next))
            capture->Initialise();
        else if (auto* landscape = dynamic_cast<ZNFE_LandscapeEntity*>(next))
            landscape->Initialise(now);
        else if (auto* keyboard = dynamic_cast<ZNFE_SoftwareKeyboardEntity*>(next)) {
            if (m_Graphic != nullptr && m_Graphic->GetMeasure() != nullptr)
                keyboard->SetMeasure(m_Graphic->GetMeasure());
            (void)keyboard->Initialise(); // a keyboard that cannot start stays inactive and draws nothing
        } else if (auto* flag = dynamic_cast<ZNFE_FlagObjectEntity*>(next)) {
            flag->Initialise();
        } else if (auto* shop = dynamic_cast<ZNFE_ShopControlEntity*>(next)) {
            shop->InitialiseShop();
            ListenToGribControl();
            ListenToShop();
        } else if (auto* sparkling = dynamic_cast<ZNFE_MeshObjectParticleEntity*>(next)) {
            // Tried ahead of the plain mesh class so that a particle item gets its own start.
            sparkling->Initialise(ZNFE_MenuTaskTime());
        } else if (auto* mesh = dynamic_cast<ZNFE_MeshObjectEntity*>(next)) {
            mesh->Initialise(ZNFE_MenuTaskTime());
        } else if (auto* grib = dynamic_cast<ZNFE_GribEntity*>(next)) {
            grib->Initialise();
            ListenToGribControl();
        } else if (auto* image = dynamic_cast<ZNFE_ImageViewEntity*>(next)) {
            image->Initialise(now);
        } else if (auto* cabinet = dynamic_cast<ZNFE_TrophyCabinetEntity*>(next)) {
            cabinet->Initialise();
        } else if (auto* trophy = dynamic_cast<ZNFE_TrophyEntity*>(next)) {
            trophy->Initialise();
        } else if (auto* briefing = dynamic_cast<ZNFE_BriefingEntity*>(next)) {
            if (m_Graphic != nullptr && m_Graphic->GetMeasure() != nullptr)
                briefing->SetMeasure(m_Graphic->GetMeasure(briefing->GetFontName()));
            briefing->Initialise(now);
        } else if (auto* factory = dynamic_cast<ZNFE_WeaponFactoryMeshEntity*>(next)) {
            // The preview makes its Grib through this task, so it needs the factory before it is
            // initialised.
            factory->SetItemFactory(this);
            factory->Initialise(ZNFE_MenuTaskTime());
            ListenToFactoryMesh();
        }
        // Taken right before CreateChildren, so the range from first to the new size is what that
        // call added. With 5 items and two children made, indices 5 and 6 join the walk.
        const size_t first = m_Items.size();
        (void)next->CreateChildren(*this);
        for (size_t i = first; i < m_Items.size(); ++i)
            pending.push_back(m_Items[i].get());
        // A nested menu is initialised only after its children exist. The root menu is excluded
        // because HandleMessage initialises it once its items are built.
        if (auto* menu = dynamic_cast<ZNFE_MenuEntity*>(next); menu != nullptr && next != m_Menu.get())
            menu->Initialise();
        next->StartIncoming(now);
        // The graphic is null after clean-up and once a gone menu has dropped it; an item built
        // then is started but not drawn.
        if (m_Graphic != nullptr)
            m_Graphic->Add(next);
    }
    m_Building = false;
}

// Lists hear which row to highlight by name; the menu task hears it for them once it has one.
void ZNFE_MenuTask::ListenToLists()
{
    // Build calls this for each list it starts, and the flag keeps it to one registration. With
    // three lists there is still one interest, and HandleMessage passes the message to each list
    // that is not closing.
    if (m_ListenToLists)
        return;
    m_ListenToLists = true;
    (void)ZNRegisterInterest(this, ZNFE_MenuMessageName(ZNFE_MenuMessage::HighlightListItem), &m_ListInterest);
}

// Front-end Gribs hear "ZNMsg.GribControl" (their accessories are ready) through the menu task.
void ZNFE_MenuTask::ListenToGribControl()
{
    // Both a shop and a Grib lead here from Build, so a menu holding one of each registers once.
    if (m_ListenToGribControl)
        return;
    m_ListenToGribControl = true;
    (void)ZNRegisterInterest(this, "ZNMsg.GribControl", &m_GribControlInterest);
}

// The shop hears its sales and its list's headings through the menu task.
void ZNFE_MenuTask::ListenToShop()
{
    if (m_ListenToShop)
        return;
    // The index matters: HandleMessage reads slot 0 as a sale and slot 1 as a category toggle.
    m_ListenToShop = true;
    (void)ZNRegisterInterest(this, "Shop.BuyItem", &m_ShopInterests[0]);
    (void)ZNRegisterInterest(this, "Shop.ToggleCategory", &m_ShopInterests[1]);
}

// The weapon factory's preview hears "ZNMsg.BuildFactoryMesh" through the menu task.
void ZNFE_MenuTask::ListenToFactoryMesh()
{
    if (m_ListenToFactoryMesh)
        return;
    m_ListenToFactoryMesh = true;
    (void)ZNRegisterInterest(this, "ZNMsg.BuildFactoryMesh", &m_FactoryMeshInterest);
}

// Items made while others run (the factory preview's Grib) start once the running is done.
void ZNFE_MenuTask::BuildPending()
{
    // The queue is emptied before the first Build, so an item queued meanwhile waits for the next
    // call and does not grow the vector being walked. Items that began closing before their start
    // are dropped from the queue and never built, though m_Items still owns them.
    std::vector<ZNFE_BaseItem*> added;
    added.swap(m_PendingBuilds);
    for (ZNFE_BaseItem* item : added)
        if (!item->IsClosing())
            Build(item);
}

// The slot machine hears its buttons' messages through the menu task, as the lists do.
void ZNFE_MenuTask::ListenToGribpot()
{
    if (m_ListenToGribpot)
        return;
    m_ListenToGribpot = true;
    (void)ZNRegisterInterest(this, "ZNMsg.Gribpot", &m_GribpotInterest);
}

// Handles initialise and clean-up first, then the interests of single item classes, then the
// common menu set. A message taken by a class interest does not reach m_Menu. Apart from
// initialise, which calls the base class first, messages end in Entity::HandleMessage.
ZefResult ZNFE_MenuTask::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        // If the base class fails, nothing has been built or registered yet.
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        // Comes before the items, since Build takes text measures from the graphic and adds each
        // item to it.
        m_Graphic = std::make_unique<ZNFE_MenuGraphic>();
        m_Menu->SetItemFactory(this);
        m_Menu->BindData();
        const size_t first = m_Items.size();
        (void)m_Menu->CreateChildren(*this);
        // Fixed before the loop because Build appends descendants to m_Items and starts them
        // itself. If the root makes 3 items and the first makes 2 more, indices 3 and 4 are built
        // inside Build(0); running to the current size would build them again.
        const size_t last = m_Items.size();
        for (size_t i = first; i < last; ++i)
            Build(m_Items[i].get());
        // The root menu starts after its items, so they are already initialised when it does.
        m_Menu->Initialise();
        m_Menu->StartIncoming(uint32_t(ZefGetTimeMs()));
        m_Graphic->Add(m_Menu.get());
        ZNFE_MenuMessage kinds[kZNFE_MenuMessageCount];
        const size_t count = ZNFE_MenuInterests(false, m_Menu->GetControllerId(), kinds, kZNFE_MenuMessageCount);
        // The vector gets its final size before any address is taken, so no holder moves once it
        // has been passed to ZNRegisterInterest.
        m_Interests.resize(count);
        for (size_t i = 0; i < count; ++i)
            (void)ZNRegisterInterest(this, ZNFE_MenuMessageName(kinds[i]), &m_Interests[i]);
        // Set after the tree is complete; from here on CreateItem queues what it makes.
        m_Built = true;
        m_Menu->PostAfterDisplayed(0);
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Menu->Shutdown();
        // Separate tests and not a chain, so an item that matches several of these classes gets
        // each matching Shutdown. The items themselves live on until the task is destroyed.
        for (auto& item : m_Items) {
            if (auto* box = dynamic_cast<ZNFE_TextBoxEntity*>(item.get()))
                box->Shutdown();
            if (auto* list = dynamic_cast<ZNFE_ListControlEntity*>(item.get()))
                list->Shutdown();
            if (auto* detail = dynamic_cast<ZNFE_DetailButtonEntity*>(item.get()))
                detail->Shutdown();
            if (auto* scroller = dynamic_cast<ZNFE_TextScrollerEntity*>(item.get()))
                scroller->Shutdown();
            if (auto* pot = dynamic_cast<ZNFE_GribpotControlEntity*>(item.get()))
                pot->Shutdown();
            if (auto* capture = dynamic_cast<ZNFE_GetControllerInputEntity*>(item.get()))
                capture->Shutdown();
            if (auto* landscape = dynamic_cast<ZNFE_LandscapeEntity*>(item.get()))
                landscape->Shutdown();
            if (auto* grib = dynamic_cast<ZNFE_GribEntity*>(item.get()))
                grib->Shutdown();
            if (auto* factory = dynamic_cast<ZNFE_WeaponFactoryMeshEntity*>(item.get()))
                factory->Shutdown();
            if (auto* image = dynamic_cast<ZNFE_ImageViewEntity*>(item.get()))
                image->Shutdown();
            if (auto* cabinet = dynamic_cast<ZNFE_TrophyCabinetEntity*>(item.get()))
                cabinet->Shutdown();
            if (auto* trophy = dynamic_cast<ZNFE_TrophyEntity*>(item.get()))
                trophy->Shutdown();
            if (auto* briefing = dynamic_cast<ZNFE_BriefingEntity*>(item.get()))
                briefing->Shutdown();
            if (auto* sparkling = dynamic_cast<ZNFE_MeshObjectParticleEntity*>(item.get()))
                sparkling->Shutdown(); // its effects go with the menu
        }
        m_Interests.clear();
        m_ListInterest = MessageInterestHolder();
        m_GribpotInterest = MessageInterestHolder();
        m_GribControlInterest = MessageInterestHolder();
        m_FactoryMeshInterest = MessageInterestHolder();
        m_ShopInterests[0] = m_ShopInterests[1] = MessageInterestHolder();
        // Dropped while the items still exist. Members are destroyed in reverse order of
        // declaration, so leaving this to the destructor would destroy m_Items before the graphic
        // that was given pointers to them.
        m_Graphic.reset();
        return Entity::HandleMessage(message);
    }
    // The flag is tested first, so a holder that was never registered is not compared with the
    // message.
    if (m_ListenToLists && ZNIsInterestMessage(message, m_ListInterest)) {
        for (auto& item : m_Items)
            if (auto* list = dynamic_cast<ZNFE_ListControlEntity*>(item.get()); list != nullptr && !list->IsClosing())
                list->OnHighlightListItem(message);
        return Entity::HandleMessage(message);
    }
    if (m_ListenToGribControl && ZNIsInterestMessage(message, m_GribControlInterest)) {
        const char* text = SetUpMessageText(message);
        for (auto& item : m_Items)
            if (auto* grib = dynamic_cast<ZNFE_GribEntity*>(item.get()); grib != nullptr && !grib->IsClosing())
                grib->OnGribControl(text);
        return Entity::HandleMessage(message);
    }
    if (m_ListenToFactoryMesh && ZNIsInterestMessage(message, m_FactoryMeshInterest)) {
        // By index: a preview may add its Grib to the items as it rebuilds.
        for (size_t i = 0; i < m_Items.size(); ++i)
            if (auto* factory = dynamic_cast<ZNFE_WeaponFactoryMeshEntity*>(m_Items[i].get()))
                factory->OnBuildFactoryMesh();
        // The Gribs made by the previews are started here, after the loop, so they are ready
        // before the message goes on.
        BuildPending();
        return Entity::HandleMessage(message);
    }
    if (m_ListenToShop &&
        (ZNIsInterestMessage(message, m_ShopInterests[0]) || ZNIsInterestMessage(message, m_ShopInterests[1]))) {
        // Decided once for all shops, because the two messages carry different data: a sale has a
        // text, a toggle has an integer at index 0.
        const bool sale = ZNIsInterestMessage(message, m_ShopInterests[0]);
        for (auto& item : m_Items)
            if (auto* shop = dynamic_cast<ZNFE_ShopControlEntity*>(item.get()); shop != nullptr && !shop->IsClosing()) {
                if (sale)
                    shop->OnBuyItem(SetUpMessageText(message));
                else
                    shop->OnToggleCategory(ZefMessageInt(message, 0));
            }
        return Entity::HandleMessage(message);
    }
    if (m_ListenToGribpot && ZNIsInterestMessage(message, m_GribpotInterest)) {
        const char* text = SetUpMessageText(message);
        for (auto& item : m_Items)
            if (auto* pot = dynamic_cast<ZNFE_GribpotControlEntity*>(item.get()); pot != nullptr && !pot->IsClosing())
                pot->OnGribpotMessage(text);
        return Entity::HandleMessage(message);
    }
    for (const MessageInterestHolder& interest : m_Interests)
        if (ZNIsInterestMessage(message, interest)) {
            // A menu that has gone out hears nothing more, though the task goes on receiving
            // messages until its next Update.
            if (!m_Menu->Gone)
                (void)m_Menu->HandleMenuMessage(message);
            // Items added by this message are linked by the time the menu returns, so they can
            // take their layer from their parent and start now. The break then keeps the menu from
            // hearing the message twice.
            BuildPending();
            break;
        }
    return Entity::HandleMessage(message);
}

int32_t ZNFE_MenuTask::Update(uint32_t timeMs)
{
    // Checked before anything else, so no item is updated after the menu has gone; the picture is
    // dropped before the task asks to be removed.
    if (m_Menu->Gone) {
        m_Graphic.reset();
        (void)RemoveTask();
        return kTaskNoMoreUpdates;
    }
    // The same clock that Build gives to StartIncoming, so transitions measure elapsed time
    // correctly. timeMs goes only to the Update calls.
    const uint32_t now = uint32_t(ZefGetTimeMs());
    // By index: an item may add items as it updates (they start after this round). Items that
    // go out with a clip only play it.
    for (size_t i = 0; i < m_Items.size(); ++i) {
        // Holds the item's own address, which stays good if the item's Update adds to m_Items and
        // the vector reallocates.
        ZNFE_BaseItem* item = m_Items[i].get();
        if (item->IsLingering())
            item->AdvanceTransition(now);
        if (!item->IsClosing()) {
            item->Update(timeMs);
            item->AdvanceTransition(now);
            if (auto* nav = dynamic_cast<ZNFE_BaseNavItem*>(item))
                nav->KeepHighlight();
            // Independent tests again: an edit box takes both the text box step and the edit step,
            // in that order.
            if (auto* box = dynamic_cast<ZNFE_TextBoxEntity*>(item))
                box->Advance(now);
            if (auto* edit = dynamic_cast<ZNFE_TextEditBoxEntity*>(item))
                edit->AdvanceEdit(now);
            if (auto* list = dynamic_cast<ZNFE_ListControlEntity*>(item))
                list->Advance(now);
            if (auto* detail = dynamic_cast<ZNFE_DetailButtonEntity*>(item))
                detail->Advance(now);
            if (auto* scroller = dynamic_cast<ZNFE_TextScrollerEntity*>(item))
                scroller->Advance(now);
            if (auto* image = dynamic_cast<ZNFE_ImageViewEntity*>(item))
                image->Advance(now);
            if (auto* briefing = dynamic_cast<ZNFE_BriefingEntity*>(item))
                briefing->Advance(now);
        }
    }
    // Runs before Refresh, so items added during this round are in the graphic for the same frame.
    BuildPending();
    // The root menu is not in m_Items and needs its own update. That update may set Gone, hence
    // the second test before its transition is advanced; the task itself is then removed on the
    // next Update.
    m_Menu->Update(timeMs);
    if (!m_Menu->Gone)
        m_Menu->AdvanceTransition(now);
    // Null before the initialise message and after clean-up.
    if (m_Graphic != nullptr)
        m_Graphic->Refresh();
    return kTaskEveryFrame;
}

ZEF_IMPLEMENT_CLASS(ZNFE_MenuTask, Entity)
