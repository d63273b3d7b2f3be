// The item tree: descriptor classes pick their entity classes, the tree mirrors the descriptors
// and leaves out broken ones (missing, unknown, cycles, too many), lookups by name and point walk
// it in order, and the EnableId and ControllerId bindings follow their data values.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/frontend/ZNFE_BaseItem.h"
#include "code/brantle/frontend/ZNFE_ItemClassTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds small menu descriptions in memory, turns them into item trees through a test factory, and
// checks the resulting rows, lookups, error reports and bindings. A test fills descriptor child
// lists, gives the top descriptor to a root item on the stack, and calls the factory's Build(),
// which binds an item, has it create its children and then descends into them. The factory owns
// the created items, while the root stays outside its count. The pop-up layer is state shared
// between tests, so the fixture puts it back after each one.
template <class Record> ZefPtr<Record> ItemTreeRecord(const char* name)
{
    // The class object belongs to Record itself, so the instance it creates is a Record and the
    // static cast holds.
    ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
    record->m_ItemName = XString(name);
    return record;
}

template <class Record> ZefPtr<ZNFE_BaseItemDesc> ItemTreeAnyRecord(const char* name)
{
    // The temporary from ItemTreeRecord lives until the end of this statement, so the base-class
    // pointer is made while the record is still held.
    return ZefPtr<ZNFE_BaseItemDesc>(ItemTreeRecord<Record>(name).Get());
}

// An item that answers for its entity class, navigable unless it is a plain box, with a square
// hit area of half-size 1 around (X, Y).
class ItemTreeTestItem : public ZNFE_BaseItem
{
public:
    explicit ItemTreeTestItem(std::string entityClass) : m_EntityClass(std::move(entityClass)) {}
    bool IsA(const char* className) const override
    {
        const std::string name(className);
        // Both base names are answered with true whatever the entity class, so a plain text box
        // passes as a navigable item here as well.
        if (name == m_EntityClass || name == "ZNFE_BaseNavItem" || name == "ZNFE_BaseGfxItem")
            return true;
        // An edit box also counts as a text box, but a text box does not count as an edit box. The
        // lookup by point depends on telling the two apart: it finds "Edit" and passes over
        // "Label".
        if (m_EntityClass == "ZNFE_TextEditBoxEntity" && name == "ZNFE_TextBoxEntity")
            return true;
        return ZNFE_BaseItem::IsA(className);
    }
    bool HitTest(float x, float y) const override
    {
        // Corners run top left, top right, bottom right, bottom left, with Y growing upwards. An
        // item at X = 3, Y = 0 covers 2 to 4 across and -1 to 1 up, edges included.
        const float corners[4][2] = {{X - 1, Y + 1}, {X + 1, Y + 1}, {X + 1, Y - 1}, {X - 1, Y - 1}};
        return ZNFE_HitTestCorners(corners, x, y);
    }
    // Stands in for an item still on its way in: HasArrived() on the root is expected to turn
    // false once an item below it answers true here.
    bool IsShown() const override { return Arriving; }

    std::string m_EntityClass;
    float X = 0;
    float Y = 0;
    bool Arriving = false;
};

class ItemTreeFactory : public ZNFE_ItemFactory
{
public:
    ZNFE_BaseItem* CreateItem(ZNFE_BaseItemDesc* descriptor, const char* entityClass) override
    {
        // The vector holds pointers, so items keep their addresses when it grows, and the raw
        // pointer returned below stays valid until m_Items is cleared.
        m_Items.push_back(std::make_unique<ItemTreeTestItem>(entityClass));
        m_Items.back()->SetDescription(descriptor);
        return m_Items.back().get();
    }
    // As each entity does on its initialisation: the item's bindings, then its children.
    void Build(ZNFE_BaseItem* item)
    {
        item->BindData();
        // CreateChildren() appends through CreateItem(), so the new children are exactly the
        // entries from this size up to the size read after the call.
        const size_t first = m_Items.size();
        (void)item->CreateChildren(*this);
        // Fixed before the loop because each nested Build() appends grandchildren to the same
        // vector. Reading the size in the loop condition would build those a second time.
        const size_t last = m_Items.size();
        // Walks by index, since the nested calls can reallocate the vector and would invalidate
        // iterators.
        for (size_t i = first; i < last; ++i)
            Build(m_Items[i].get());
    }
    ItemTreeTestItem* Item(const char* name)
    {
        for (auto& item : m_Items)
            if (std::strcmp(item->GetItemName(), name) == 0)
                return item.get();
        return nullptr;
    }

    std::vector<std::unique_ptr<ItemTreeTestItem>> m_Items;
};

// Reads the row through the sibling links, so a comparison checks both the order and the linking.
// An item without children gives an empty list.
std::vector<std::string> ItemTreeChildNames(const ZNFE_BaseItem* item)
{
    std::vector<std::string> names;
    for (const ZNFE_BaseItem* child = item->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        names.push_back(child->GetItemName());
    return names;
}

class ItemTreeTest : public FlowTest
{
protected:
    void TearDown() override
    {
        // The last test raises the layer to 1; left there, it would make layer 0 items
        // unselectable in whichever test runs next.
        FrontEndService::SetCurrentPopUpLayer(0);
        // As a member, the factory would otherwise keep its items until the fixture object is
        // destroyed, which is after the base TearDown() has run.
        m_Factory.m_Items.clear();
        FlowTest::TearDown();
    }
    ItemTreeFactory m_Factory;
};

TEST_F(ItemTreeTest, DescriptorClassesPickTheMostSpecificEntityClass)
{
    struct ItemClassCase
    {
        ZefPtr<ZNFE_BaseItemDesc> Descriptor;
        // Null means that no row of the table may match the descriptor.
        const char* EntityClass;
    };
    const ItemClassCase cases[] = {
        {ItemTreeAnyRecord<ZNFE_TextEditBoxDesc>("e"), "ZNFE_TextEditBoxEntity"},
        {ItemTreeAnyRecord<ZNFE_TextBoxDesc>("t"), "ZNFE_TextBoxEntity"},
        {ItemTreeAnyRecord<ZNFE_MenuDescription>("m"), "ZNFE_MenuEntity"},
        {ItemTreeAnyRecord<ZNFE_MenuButtonDesc>("b"), "ZNFE_ButtonEntity"},
        {ItemTreeAnyRecord<ZNFE_MeshObjectParticleDesc>("p"), "ZNFE_MeshObjectParticleEntity"},
        {ItemTreeAnyRecord<ZNFE_MeshObjectDesc>("o"), "ZNFE_MeshObjectEntity"},
        {ItemTreeAnyRecord<ZNFE_ShopDesc>("s"), "ZNFE_ShopControlEntity"},
        {ItemTreeAnyRecord<ZNFE_GribDesc>("g"), "ZNFE_GribEntity"},
        {ItemTreeAnyRecord<ZNFE_BaseGfxItemDesc>("x"), nullptr},
    };
    for (const ItemClassCase& c : cases) {
        const ZNFE_ItemClassRow* row = ZNFE_FindItemClass(c.Descriptor.Get());
        // A null expectation needs its own branch. In the other one a missing row is compared as
        // "", so it fails with a message instead of dereferencing null.
        if (c.EntityClass == nullptr)
            EXPECT_EQ(row, nullptr) << c.Descriptor->GetClass()->GetName();
        else
            EXPECT_STREQ(row != nullptr ? row->EntityClass : "", c.EntityClass) << c.Descriptor->GetClass()->GetName();
    }
    EXPECT_EQ(ZNFE_FindItemClass(nullptr), nullptr);
    size_t count = 0;
    // The call also fills count, checked next. Comparing with a std::string compares the text of
    // the guid and not its address.
    EXPECT_EQ(ZNFE_GetItemClassRows(&count)[0].EntityGuid, std::string("{AF69A388-23CD-4C0E-86C1-37B26B29781F}"));
    // Pins the size of the table: adding or removing a row means changing this number too.
    EXPECT_EQ(count, 23u);
}

TEST_F(ItemTreeTest, BrokenDescriptorsAreLeftOutOfTheTree)
{
    ZefPtr<ZNFE_MenuDescription> menu = ItemTreeRecord<ZNFE_MenuDescription>("Menu");
    ZefPtr<ZNFE_MenuButtonDesc> first = ItemTreeRecord<ZNFE_MenuButtonDesc>("First");
    ZefPtr<ZNFE_MenuDescription> inner = ItemTreeRecord<ZNFE_MenuDescription>("Inner");
    ZefPtr<ZNFE_BaseGfxItemDesc> odd = ItemTreeRecord<ZNFE_BaseGfxItemDesc>("Odd");
    ZefPtr<ZNFE_TextBoxDesc> last = ItemTreeRecord<ZNFE_TextBoxDesc>("Last");
    ASSERT_EQ(menu->m_ChildrenItems.Append(first.Get()), S_OK);
    // The list itself accepts a null entry; it is the tree building that has to report it and
    // carry on with the next child.
    ASSERT_EQ(menu->m_ChildrenItems.Append(nullptr), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(inner.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(odd.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(last.Get()), S_OK);
    // A cycle: the inner menu holds the outer one, and itself.
    ASSERT_EQ(inner->m_ChildrenItems.Append(menu.Get()), S_OK);
    ASSERT_EQ(inner->m_ChildrenItems.Append(inner.Get()), S_OK);
    // The same descriptor under two parents is no cycle, so "First" is expected in both rows.
    ASSERT_EQ(inner->m_ChildrenItems.Append(first.Get()), S_OK);

    ItemTreeTestItem root("ZNFE_MenuEntity");
    root.SetDescription(menu.Get());
    // Layer and depth are set before building because the children take them over from their
    // parent as they are created.
    root.SetLayer(2);
    root.SetDepth(7);
    ErrorReportCapture errors;
    m_Factory.Build(&root);
    EXPECT_EQ(ItemTreeChildNames(&root), (std::vector<std::string>{"First", "Inner", "Last"}));
    ZNFE_BaseItem* innerItem = root.FindItem("Inner");
    ASSERT_NE(innerItem, nullptr);
    EXPECT_EQ(ItemTreeChildNames(innerItem), (std::vector<std::string>{"First"}));
    EXPECT_EQ(innerItem->GetLayer(), 2);
    EXPECT_EQ(innerItem->GetDepth(), 7);
    EXPECT_EQ(innerItem->GetParent(), &root);
    EXPECT_EQ(errors.Occurrences("missing child"), 1) << errors.Text();
    EXPECT_EQ(errors.Occurrences("that is no item"), 1) << errors.Text();
    // Two reports, one for the outer menu and one for the inner menu listed inside itself.
    EXPECT_EQ(errors.Occurrences("its own ancestor"), 2) << errors.Text();
    // First, Inner and Last, plus the First inside Inner. The root is not made by the factory.
    EXPECT_EQ(m_Factory.m_Items.size(), 4u);

    // Unlinking keeps the rest of the row in order.
    ZNFE_BaseItem* firstItem = root.GetFirstChild();
    // First the head of the row is removed, then its tail, so both ends of the sibling links are
    // exercised.
    firstItem->Unlink();
    EXPECT_EQ(ItemTreeChildNames(&root), (std::vector<std::string>{"Inner", "Last"}));
    root.FindItem("Last")->Unlink();
    EXPECT_EQ(ItemTreeChildNames(&root), (std::vector<std::string>{"Inner"}));
}

TEST_F(ItemTreeTest, HugeAndDeepDescriptorsAreCut)
{
    ZefPtr<ZNFE_MenuDescription> menu = ItemTreeRecord<ZNFE_MenuDescription>("Menu");
    ZefPtr<ZNFE_MenuButtonDesc> button = ItemTreeRecord<ZNFE_MenuButtonDesc>("B");
    // With the bound at 256 this appends 306 entries, all the same button, so repeats within a row
    // count separately towards the bound.
    for (uint32_t i = 0; i < kZNFE_MaxChildItems + 50; ++i)
        ASSERT_EQ(menu->m_ChildrenItems.Append(button.Get()), S_OK);
    // A chain deeper than the bound, each level a new menu.
    std::vector<ZefPtr<ZNFE_MenuDescription>> chain;
    chain.push_back(ItemTreeRecord<ZNFE_MenuDescription>("Deep"));
    for (int i = 0; i < kZNFE_MaxItemDepth + 10; ++i) {
        chain.push_back(ItemTreeRecord<ZNFE_MenuDescription>("Deep"));
        // After the push the new menu is last, so size() - 2 is the level above it. The chain ends
        // up with kZNFE_MaxItemDepth + 11 menus.
        ASSERT_EQ(chain[chain.size() - 2]->m_ChildrenItems.Append(chain.back().Get()), S_OK);
    }
    ASSERT_EQ(menu->m_ChildrenItems.Append(chain.front().Get()), S_OK);
    ItemTreeTestItem root("ZNFE_MenuEntity");
    root.SetDescription(menu.Get());
    ErrorReportCapture errors;
    m_Factory.Build(&root);
    EXPECT_EQ(ItemTreeChildNames(&root).size(), kZNFE_MaxChildItems);
    EXPECT_EQ(errors.Occurrences("only the first 256 are built"), 1) << errors.Text();
    // The chain was past the cut, so it was never built.
    EXPECT_EQ(root.FindItem("Deep"), nullptr);

    // The chain gets a root of its own, as the first tree never reaches it. The factory and the
    // error capture carry on from the first build.
    ItemTreeTestItem deepRoot("ZNFE_MenuEntity");
    deepRoot.SetDescription(chain.front().Get());
    m_Factory.Build(&deepRoot);
    EXPECT_EQ(errors.Occurrences("nested too deep"), 1) << errors.Text();
    // The 256 buttons of the first tree are still counted. The deep tree adds one less than the
    // depth bound, because its root takes up the first level without being a factory item.
    EXPECT_EQ(m_Factory.m_Items.size(), kZNFE_MaxChildItems + size_t(kZNFE_MaxItemDepth) - 1);
}

TEST_F(ItemTreeTest, SharedDescriptorsCannotMultiplyTheTree)
{
    // Each level names the next twice: without a bound 2^20 items.
    std::vector<ZefPtr<ZNFE_MenuDescription>> levels;
    for (int i = 0; i < 20; ++i)
        levels.push_back(ItemTreeRecord<ZNFE_MenuDescription>("Level"));
    // Stops one short of the end, leaving the last level without children.
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        for (int twice = 0; twice < 2; ++twice)
            ASSERT_EQ(levels[i]->m_ChildrenItems.Append(levels[i + 1].Get()), S_OK);
    ItemTreeTestItem root("ZNFE_MenuEntity");
    root.SetDescription(levels.front().Get());
    ErrorReportCapture errors;
    m_Factory.Build(&root);
    // The bound is on the whole tree: no single row here has more than two children, and 20 levels
    // would otherwise grow far past it.
    EXPECT_EQ(m_Factory.m_Items.size(), kZNFE_MaxTreeItems);
    // One report is expected however many items are refused; the text is cut to keep a failure
    // message readable.
    EXPECT_EQ(errors.Occurrences("more than 1024 items"), 1) << errors.Text().substr(0, 400);
}

TEST_F(ItemTreeTest, LookupsWalkTheRowBeforeTheSubtrees)
{
    ZefPtr<ZNFE_MenuDescription> menu = ItemTreeRecord<ZNFE_MenuDescription>("Menu");
    ZefPtr<ZNFE_MenuDescription> group = ItemTreeRecord<ZNFE_MenuDescription>("Group");
    ZefPtr<ZNFE_MenuButtonDesc> twinA = ItemTreeRecord<ZNFE_MenuButtonDesc>("Twin");
    ZefPtr<ZNFE_MenuButtonDesc> twinB = ItemTreeRecord<ZNFE_MenuButtonDesc>("Twin");
    ZefPtr<ZNFE_TextBoxDesc> label = ItemTreeRecord<ZNFE_TextBoxDesc>("Label");
    ZefPtr<ZNFE_TextEditBoxDesc> edit = ItemTreeRecord<ZNFE_TextEditBoxDesc>("Edit");
    // The group comes first in the menu, so a depth-first search would meet this twin before the
    // one in the row. That makes the order of the lookup visible.
    ASSERT_EQ(group->m_ChildrenItems.Append(twinA.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(group.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(twinB.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(label.Get()), S_OK);
    ASSERT_EQ(menu->m_ChildrenItems.Append(edit.Get()), S_OK);
    ItemTreeTestItem root("ZNFE_MenuEntity");
    root.SetDescription(menu.Get());
    m_Factory.Build(&root);
    ItemTreeTestItem* inGroup = nullptr;
    ItemTreeTestItem* inRow = nullptr;
    // Both twins share a name, so the parent tells them apart.
    for (auto& item : m_Factory.m_Items)
        if (std::string(item->GetItemName()) == "Twin")
            (item->GetParent() == &root ? inRow : inGroup) = item.get();
    ASSERT_TRUE(inGroup != nullptr && inRow != nullptr);
    EXPECT_EQ(root.FindItem("Twin"), inRow); // the row of the menu's children comes first
    // A closing item no longer answers to its name, so the lookup goes on to the twin in the
    // group. The point cases below still find it at x = 3.
    inRow->SetClosing();
    EXPECT_EQ(root.FindItem("Twin"), inGroup);
    EXPECT_EQ(root.FindItem(""), nullptr);
    EXPECT_EQ(root.FindItem(nullptr), nullptr);

    // Items at x = 0, 3, 6, 9 in creation order (group, twin, label, edit); the group's twin at 20.
    float x = 0;
    for (ZNFE_BaseItem* child = root.GetFirstChild(); child != nullptr; child = child->GetNextSibling(), x += 3)
        static_cast<ItemTreeTestItem*>(child)->X = x;
    // Moved clear of the row, so that a hit at 20 can come only from the child of the group.
    inGroup->X = 20;
    root.X = 100;
    struct ItemAtCase
    {
        float X, Y;
        const char* Name;
    };
    // The twin at 3 reaches to 4, so 4.0 hits and 4.01 misses; the label at 6 begins at 5. The
    // edit box at 9 covers 8 to 10, which takes in 9.5.
    const ItemAtCase cases[] = {
        {3.0f, 0.0f, "Twin"},  {4.0f, 1.0f, "Twin"}, // a point on the corner hits
        {6.0f, 0.0f, nullptr},                       // a plain text box is never found by point
        {9.5f, -0.5f, "Edit"}, {20.0f, 0.0f, "Twin"}, {4.01f, 0.0f, nullptr}, {50.0f, 50.0f, nullptr},
    };
    for (const ItemAtCase& c : cases) {
        ZNFE_BaseItem* found = root.FindItemAt(c.X, c.Y);
        // EXPECT_STREQ treats two null pointers as equal, so the cases that expect no item need no
        // branch.
        EXPECT_STREQ(found != nullptr ? found->GetItemName() : nullptr, c.Name) << c.X << "," << c.Y;
    }
    EXPECT_TRUE(root.HasArrived());
    inGroup->Arriving = true;
    EXPECT_FALSE(root.HasArrived());
}

TEST_F(ItemTreeTest, BindingsFollowTheirDataValues)
{
    AddValue("E.Int", int32_t(0));
    AddValue("E.Text", "ab ");
    AddValue("C.Pad", int32_t(2));
    struct BindingCase
    {
        const char* EnableId;
        const char* ControllerId;
        bool Enabled;
        int32_t Controller;
    };
    // Literals and value names are mixed. E.Int is 0, so "!E.Int" enables and "E.Int" disables.
    // "07" reads as 7, twelve nines are held at 999999999, and an unknown name leaves the item
    // enabled or open to any controller. "E.Text" holds "ab ", whose trailing space disables.
    const BindingCase cases[] = {
        {"", "", true, kZNFE_AnyController},
        {"!E.Int", "3", true, 3},
        {"E.Int", "07", false, 7},
        {"false", "C.Pad", false, 2},
        {"!false", "No.Such", true, kZNFE_AnyController},
        {"No.Such", "999999999999", true, 999999999},
        {"E.Text", "", false, kZNFE_AnyController},
        {"!", "", true, kZNFE_AnyController},
    };
    for (const BindingCase& c : cases) {
        ZefPtr<ZNFE_MenuButtonDesc> button = ItemTreeRecord<ZNFE_MenuButtonDesc>("B");
        button->m_EnableId = XString(c.EnableId);
        button->m_ControllerId = XString(c.ControllerId);
        ItemTreeTestItem item("ZNFE_ButtonEntity");
        item.SetDescription(button.Get());
        item.BindData();
        EXPECT_EQ(item.IsEnabled(), c.Enabled) << c.EnableId;
        EXPECT_EQ(item.GetControllerId(), c.Controller) << c.ControllerId;
    }

    // Live bindings: the inverted number, the text rule and the controller value.
    ZefPtr<ZNFE_MenuButtonDesc> button = ItemTreeRecord<ZNFE_MenuButtonDesc>("B");
    button->m_EnableId = XString("!E.Int");
    button->m_ControllerId = XString("C.Pad");
    ItemTreeTestItem item("ZNFE_ButtonEntity");
    item.SetDescription(button.Get());
    // Bound once: the changes below must reach the item without another BindData().
    item.BindData();
    EXPECT_TRUE(item.IsSelectable());
    ASSERT_EQ(ZNSetDataInt("E.Int", 5), S_OK);
    EXPECT_FALSE(item.IsEnabled());
    ASSERT_EQ(ZNSetDataInt("C.Pad", 1), S_OK);
    EXPECT_EQ(item.GetControllerId(), 1);

    ZefPtr<ZNFE_MenuButtonDesc> texted = ItemTreeRecord<ZNFE_MenuButtonDesc>("T");
    texted->m_EnableId = XString("E.Text");
    ItemTreeTestItem textItem("ZNFE_ButtonEntity");
    textItem.SetDescription(texted.Get());
    textItem.BindData();
    struct TextRuleCase
    {
        const char* Text;
        bool Enabled;
    };
    // A space at either end of the text disables the item, while spaces between letters do not.
    for (const TextRuleCase& c : {TextRuleCase{"abc", true}, TextRuleCase{" abc", false}, TextRuleCase{"a b c", true},
                                  TextRuleCase{"ab  ", false}}) {
        ASSERT_EQ(ZNSetDataString("E.Text", c.Text), S_OK);
        EXPECT_EQ(textItem.IsEnabled(), c.Enabled) << c.Text;
    }

    // Only the topmost pop-up layer is selectable; an update notices the change.
    ASSERT_EQ(ZNSetDataInt("E.Int", 0), S_OK);
    EXPECT_TRUE(item.IsSelectable());
    // The item is still on layer 0, so raising the current layer makes it unselectable though its
    // binding leaves it enabled.
    FrontEndService::SetCurrentPopUpLayer(1);
    EXPECT_FALSE(item.IsSelectable());
    EXPECT_TRUE(item.IsAwaitingFirstUpdate());
    item.Update(0);
    EXPECT_FALSE(item.IsAwaitingFirstUpdate());
    // Moving the item to the current layer is enough to make it selectable again, without another
    // update.
    item.SetLayer(1);
    EXPECT_TRUE(item.IsSelectable());
}

} // namespace
