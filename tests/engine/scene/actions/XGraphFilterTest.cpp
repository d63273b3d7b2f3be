// The graph filter runs its actions in order and stops at the first failure; its context
// keeps named objects with values.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XGraphFilter.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/actions/XUpdateAction.h"
#include "engine/scene/graph/XGroup.h"

#include <string>
#include <vector>

namespace {
// Shared by every recording action and alive across tests, so a test that compares the whole log
// must clear it first.
std::vector<std::string> gCalls;

// Notes its hooks and answers what it is told.
class TRecordingAction : public XAction
{
    ZEF_DECLARE_CLASS(TRecordingAction, XAction, "{5b0dd0a8-4ec7-4ba0-9d36-1b4c2a3e0d51}")
public:
    std::string Name;
    // Only Apply returns this. Both hooks always succeed, so a failure in a chain of these actions
    // can come only from the Apply step.
    ZefResult Answer = S_OK;
    ZefResult PreApply(XContainer*) override
    {
        gCalls.push_back(Name + ".pre");
        return S_OK;
    }
    ZefResult Apply(XContainer*) override
    {
        gCalls.push_back(Name + ".apply");
        return Answer;
    }
    ZefResult PostApply(XContainer*) override
    {
        gCalls.push_back(Name + ".post");
        return S_OK;
    }
};
ZEF_IMPLEMENT_CLASS(TRecordingAction, XAction)

ZefPtr<TRecordingAction> Recording(const char* name, ZefResult answer = S_OK)
{
    // CreateInstance goes through the class object that the two class macros provide, and its
    // result has to be cast back to the concrete type before Name and Answer can be set.
    ZefPtr<TRecordingAction> action(static_cast<TRecordingAction*>(TRecordingAction::sClass.CreateInstance()));
    action->Name = name;
    action->Answer = answer;
    return action;
}

ZefPtr<XGraphFilter> NewFilter()
{
    return ZefPtr<XGraphFilter>(static_cast<XGraphFilter*>(XGraphFilter::sClass.CreateInstance()));
}
} // namespace

TEST(GraphFilterTest, EmptyChainSucceeds)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    EXPECT_EQ(NewFilter()->Apply(root.Get()), S_OK);
}

TEST(GraphFilterTest, FiltersRunInOrderAndAFailureStopsTheChain)
{
    gCalls.clear();
    ZefPtr<XGraphFilter> chain = NewFilter();
    // The pointer returned by Recording is a temporary that ends with this statement, so the chain
    // must keep its own reference for the action to be there when Apply runs.
    EXPECT_EQ(chain->AddFilter(Recording("a").Get()), S_OK);
    EXPECT_EQ(chain->AddFilter(Recording("b", E_FAIL).Get()), S_OK);
    EXPECT_EQ(chain->AddFilter(Recording("c").Get()), S_OK);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    // The chain hands back the failing filter's own result.
    EXPECT_EQ(chain->Apply(root.Get()), E_FAIL);
    // Each filter finishes all three steps before the next one starts, so a.post comes before
    // b.pre. When b.apply fails, b's own post hook is skipped too, and c is not touched at all,
    // not even its pre hook.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.pre", "a.apply", "a.post", "b.pre", "b.apply"}));
}

TEST(GraphFilterTest, ListOperationsAndLookups)
{
    ZefPtr<XGraphFilter> chain = NewFilter();
    ZefPtr<XAction> search(static_cast<XAction*>(XSearchAction::sClass.CreateInstance()));
    ZefPtr<XAction> update(static_cast<XAction*>(XUpdateAction::sClass.CreateInstance()));
    // A null filter is refused without taking a slot, which is why the count below is 2 and the
    // search action sits at index 0.
    EXPECT_EQ(chain->AddFilter(nullptr), E_INVALIDARG);
    EXPECT_EQ(chain->AddFilter(search.Get()), S_OK);
    EXPECT_EQ(chain->AddFilter(Recording("r").Get()), S_OK);
    EXPECT_EQ(chain->GetFilterCount(), 2);
    EXPECT_EQ(chain->FindFilterByClassName("XSearchAction"), 0);
    EXPECT_EQ(chain->FindFilterByClassName("TRecordingAction"), 1);
    EXPECT_EQ(chain->FindFilterByClassName("XNoSuchAction"), -1);
    EXPECT_EQ(chain->FindFilterByClassGuid(XSearchAction::kClassGuid), 0);
    EXPECT_EQ(chain->FindFilterByClassGuid(XUpdateAction::kClassGuid), -1);
    // Replaces the filter in place and keeps the list length. Index 5 is past the end of a
    // two-entry list and is refused; the list does not grow to reach it.
    EXPECT_EQ(chain->SetFilter(0, update.Get()), S_OK);
    EXPECT_EQ(chain->GetFilter(0), update.Get());
    EXPECT_EQ(chain->SetFilter(5, update.Get()), E_INVALIDARG);
    // Removal closes the gap: the list goes from update, r to r alone. The recording action moves
    // from index 1 to 0, so index 1 is no longer valid for the second removal.
    EXPECT_EQ(chain->RemoveFilter(0), S_OK);
    EXPECT_EQ(chain->FindFilterByClassName("TRecordingAction"), 0);
    EXPECT_EQ(chain->RemoveFilter(1), E_INVALIDARG);
    EXPECT_EQ(chain->GetFilter(3), nullptr);
    EXPECT_EQ(chain->GetEnabled(), 1u);
    EXPECT_EQ(chain->SetEnabled(0), S_OK);
    EXPECT_EQ(chain->GetEnabled(), 0u);
}

TEST(GraphFilterContextTest, NamedEntriesWithValues)
{
    ZefPtr<XGraphFilterContext> context(
        static_cast<XGraphFilterContext*>(XGraphFilterContext::sClass.CreateInstance()));
    ZefPtr<XGroup> first = MakeScene<XGroup>();
    ZefPtr<XGroup> second = MakeScene<XGroup>();
    EXPECT_EQ(context->SetEntry("b", first.Get(), 5), S_OK);
    EXPECT_EQ(context->SetEntry("a", second.Get(), 7), S_OK);
    EXPECT_EQ(context->GetEntry("b"), first.Get());
    EXPECT_EQ(context->GetValueSum(), 12u);
    // Setting an existing name replaces both object and value. The sum becomes 7 + 1 = 8; adding a
    // second entry would have given 13.
    EXPECT_EQ(context->SetEntry("b", second.Get(), 1), S_OK);
    EXPECT_EQ(context->GetEntry("b"), second.Get());
    // A count of 1 means that only the test's own pointer is left, so the context released the
    // object it replaced.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(context->GetValueSum(), 8u);
    EXPECT_EQ(context->GetEntry("c"), nullptr);
    // Removing an unknown name is reported as a failure, whereas looking one up just gives null.
    EXPECT_EQ(context->RemoveEntry("c"), E_FAIL);
    EXPECT_EQ(context->RemoveEntry("a"), S_OK);
    EXPECT_EQ(context->GetValueSum(), 1u);
    EXPECT_EQ(context->Clear(), S_OK);
    EXPECT_EQ(context->GetEntry("b"), nullptr);
    // This object was held under both names, "a" and "b". Removing one entry and clearing the
    // other must give back both references.
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(context->SetEntry(nullptr, nullptr, 0), E_INVALIDARG);
}
