// Action dispatch: handler arrays computed from method-table rows (weak, strong and exact
// rows, precedence inside one table), derived action classes, run-time handler swaps on one
// action object, and container classes that arrive after the tables were built.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XAction.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <cmath>
#include <string>
#include <vector>

// Test containers: Base <- Mid <- Leaf, Base <- Other <- OtherChild, and one with no handler.
class TBase : public XContainer
{
    ZEF_DECLARE_CLASS(TBase, XContainer, "{6484de22-4d9e-4330-af48-02a8805abee1}")
};
class TMid : public TBase
{
    ZEF_DECLARE_CLASS(TMid, TBase, "{3753e81b-8ab7-4e79-b6e2-af777f9e818b}")
};
class TLeaf : public TMid
{
    ZEF_DECLARE_CLASS(TLeaf, TMid, "{a334cb02-86df-49fc-b994-b760dab7189e}")
};
class TOther : public TBase
{
    ZEF_DECLARE_CLASS(TOther, TBase, "{82d7ce60-8314-4bb6-9a12-02e114032246}")
};
class TOtherChild : public TOther
{
    ZEF_DECLARE_CLASS(TOtherChild, TOther, "{1efc263a-6c7c-4c76-adae-816922453aa3}")
};
class TUnhandled : public XContainer
{
    ZEF_DECLARE_CLASS(TUnhandled, XContainer, "{c194a3f8-a7c2-4e2c-b475-be23bb97d32b}")
};
ZEF_IMPLEMENT_CLASS(TBase, XContainer)
ZEF_IMPLEMENT_CLASS(TMid, TBase)
ZEF_IMPLEMENT_CLASS(TLeaf, TMid)
ZEF_IMPLEMENT_CLASS(TOther, TBase)
ZEF_IMPLEMENT_CLASS(TOtherChild, TOther)
ZEF_IMPLEMENT_CLASS(TUnhandled, XContainer)

// Actions that note which handler ran.
class TNoteAction : public XAction
{
    ZEF_DECLARE_CLASS(TNoteAction, XAction, "{eba6c32a-1d60-4c50-b77f-639988337f82}")
public:
    std::vector<std::string> Notes;
    bool FailPreApply = false;
    int PostApplyCalls = 0;

    ZefResult PreApply(XContainer*) override { return FailPreApply ? E_FAIL : S_OK; }
    ZefResult PostApply(XContainer*) override
    {
        ++PostApplyCalls;
        return E_FAIL; // dropped by Apply
    }
};
class TDerivedAction : public TNoteAction
{
    ZEF_DECLARE_CLASS(TDerivedAction, TNoteAction, "{efd9b5c0-5580-4d6d-ac30-4632e15e4481}")
};
class TPrecedenceAction : public TNoteAction
{
    ZEF_DECLARE_CLASS(TPrecedenceAction, TNoteAction, "{1b26f931-24ad-4f3a-b493-ef72d8f749b4}")
};
ZEF_IMPLEMENT_CLASS(TNoteAction, XAction)
ZEF_IMPLEMENT_CLASS(TDerivedAction, TNoteAction)
ZEF_IMPLEMENT_CLASS(TPrecedenceAction, TNoteAction)

namespace {

template <const char* Name> ZefResult Note(XAction* action, XContainer*)
{
    static_cast<TNoteAction*>(action)->Notes.push_back(Name);
    return S_OK;
}
constexpr char kBase[] = "Base";
constexpr char kStrongMid[] = "StrongMid";
constexpr char kExactOther[] = "ExactOther";
constexpr char kDerivedBase[] = "DerivedBase";
constexpr char kDerivedMid[] = "DerivedMid";
constexpr char kFirst[] = "First";
constexpr char kSecond[] = "Second";
constexpr char kStrongA[] = "StrongA";
constexpr char kStrongB[] = "StrongB";
constexpr char kSwapped[] = "Swapped";
constexpr char kExactSwap[] = "ExactSwap";

const XActionMethodRow kNoteRows[] = {
    {&TBase::kClassGuid, &Note<kBase>, kActionModeExact, 0},
    {&TMid::kClassGuid, &Note<kStrongMid>, kActionModeStrong, 0},
    {&TOther::kClassGuid, &Note<kExactOther>, kActionModeStrongExact, 0},
    // A row that needs a processor feature nobody has any more is skipped.
    {&TUnhandled::kClassGuid, &Note<kBase>, kActionModeExact, kActionFeatureExtended},
    {nullptr, nullptr, 0, 0},
};
const XActionMethodRow kDerivedRows[] = {
    {&TBase::kClassGuid, &Note<kDerivedBase>, kActionModeExact, 0},
    {&TMid::kClassGuid, &Note<kDerivedMid>, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
const XActionMethodRow kPrecedenceRows[] = {
    {&TOtherChild::kClassGuid, &Note<kFirst>, kActionModeExact, 0},
    {&TOtherChild::kClassGuid, &Note<kSecond>, kActionModeExact, 0},
    {&TLeaf::kClassGuid, &Note<kStrongA>, kActionModeStrong, 0},
    {&TLeaf::kClassGuid, &Note<kStrongB>, kActionModeStrong, 0},
    {nullptr, nullptr, 0, 0},
};

} // namespace

ZEF_ACTION_METHODS(TNoteAction, kNoteRows)
ZEF_ACTION_METHODS(TDerivedAction, kDerivedRows)
ZEF_ACTION_METHODS(TPrecedenceAction, kPrecedenceRows)

namespace {

template <class T> ZefPtr<T> DispatchMakeAction()
{
    return ZefPtr<T>(static_cast<T*>(T::CreateObject()));
}

// The note a container of class C leaves when the action is applied to it ("" for none).
template <class C> std::string NoteFor(TNoteAction* action)
{
    ZefPtr<C> object = MakeScene<C>();
    action->Notes.clear();
    EXPECT_EQ(action->Apply(object.Get()), S_OK);
    return action->Notes.empty() ? std::string() : action->Notes.back();
}

struct Expected
{
    const char* Base;
    const char* Mid;
    const char* Other;
    const char* OtherChild;
};

void ExpectNotes(TNoteAction* action, const Expected& e)
{
    EXPECT_EQ(NoteFor<TBase>(action), e.Base);
    EXPECT_EQ(NoteFor<TMid>(action), e.Mid);
    EXPECT_EQ(NoteFor<TOther>(action), e.Other);
    EXPECT_EQ(NoteFor<TOtherChild>(action), e.OtherChild);
}

} // namespace

TEST(XActionDispatch, RowsServeTheirClassAndSubclassesExactRowsOnlyTheirClass)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    ExpectNotes(action.Get(), {kBase, kStrongMid, kExactOther, kBase});
    // The leaf below the strong row takes it.
    EXPECT_EQ(NoteFor<TLeaf>(action.Get()), kStrongMid);
}

TEST(XActionDispatch, AStrongRowSurvivesTheWeakerRowsOfADerivedAction)
{
    ZefPtr<TDerivedAction> action = DispatchMakeAction<TDerivedAction>();
    // Mid stays strong; the strong exact row of Other stays too; the derived Base row reaches
    // Base and the subclasses nobody else claimed.
    ExpectNotes(action.Get(), {kDerivedBase, kStrongMid, kExactOther, kDerivedBase});
}

TEST(XActionDispatch, PrecedenceInsideOneTable)
{
    ZefPtr<TPrecedenceAction> action = DispatchMakeAction<TPrecedenceAction>();
    // The first weak row wins over a later weak one; a later strong row replaces a strong one.
    EXPECT_EQ(NoteFor<TOtherChild>(action.Get()), kFirst);
    EXPECT_EQ(NoteFor<TLeaf>(action.Get()), kStrongB);
    EXPECT_EQ(NoteFor<TMid>(action.Get()), kStrongMid);
}

TEST(XActionDispatch, AClassWithoutHandlerGetsTheDefaultHandler)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    EXPECT_EQ(NoteFor<TUnhandled>(action.Get()), "");
    ZefPtr<XAction> root = DispatchMakeAction<XAction>();
    ZefPtr<TBase> base = MakeScene<TBase>();
    EXPECT_EQ(root->Apply(base.Get()), S_OK);
    EXPECT_EQ(root->HandlerFor(base->GetClassNumber()), &XActionDefaultHandler);
}

TEST(XActionDispatch, AHandlerSwappedAtRunTimeTakesEffectOnThatActionOnly)
{
    ZefPtr<TNoteAction> swapped = DispatchMakeAction<TNoteAction>();
    ZefPtr<TNoteAction> other = DispatchMakeAction<TNoteAction>();
    XActionDispatchTable* table = swapped->GetDispatchTable();

    // The class's handler is not an entry of the object's table: nothing to remove.
    EXPECT_EQ(table->RemoveHandler(&TBase::sClass, &Note<kBase>), E_FAIL);
    ASSERT_EQ(table->AddHandler(&TBase::sClass, &Note<kSwapped>, kActionModeInherit), S_OK);
    ExpectNotes(swapped.Get(), {kSwapped, kStrongMid, kExactOther, kSwapped});
    ExpectNotes(other.Get(), {kBase, kStrongMid, kExactOther, kBase});

    // Removing the last entry puts the class's array back.
    EXPECT_EQ(table->RemoveHandler(&TBase::sClass, &Note<kSwapped>), S_OK);
    EXPECT_NE(table->GetState() & XActionDispatchTable::kStateNoEntries, 0);
    ExpectNotes(swapped.Get(), {kBase, kStrongMid, kExactOther, kBase});
}

TEST(XActionDispatch, AnExactRunTimeEntryReachesNoSubclass)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    ASSERT_EQ(action->GetDispatchTable()->AddHandler(&TBase::sClass, &Note<kExactSwap>, kActionModeExact), S_OK);
    ExpectNotes(action.Get(), {kExactSwap, kStrongMid, kExactOther, kBase});
}

TEST(XActionDispatch, ApplyRunsTheHooksAroundTheRootHandler)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    ZefPtr<TBase> base = MakeScene<TBase>();
    EXPECT_EQ(action->Apply(base.Get()), S_OK); // PostApply's failure is dropped
    EXPECT_EQ(action->PostApplyCalls, 1);
    action->FailPreApply = true;
    action->Notes.clear();
    EXPECT_EQ(action->Apply(base.Get()), E_FAIL);
    EXPECT_TRUE(action->Notes.empty());
    EXPECT_EQ(action->PostApplyCalls, 1);
}

TEST(XActionDispatch, TraversalMaskFlags)
{
    ZefPtr<XAction> action = DispatchMakeAction<XAction>();
    EXPECT_EQ(action->GetFlags(), 1u);
    EXPECT_EQ(action->SetFlag(31, true), S_OK);
    EXPECT_EQ(action->SetFlag(0, false), S_OK);
    EXPECT_EQ(action->GetFlags(), 0x80000000u);
    EXPECT_TRUE(action->GetFlag(31));
    EXPECT_FALSE(action->GetFlag(0));
    EXPECT_EQ(action->SetFlag(32, true), E_INVALIDARG);
    EXPECT_FALSE(action->GetFlag(40));
}

// A container class that appears after the action system started.
class TLate : public TMid
{
public:
    ZefClass* GetClass() override;
    static XContainerClass& LateClass();
    static ZefObjectBase* Create()
    {
        XContainerClass& cls = LateClass();
        EXPECT_EQ(cls.Initialise(), S_OK);
        ZefObjectBase* object = ZefCreateObject<TLate>(cls);
        object->SetClassNumber(cls.GetContainerId());
        return object;
    }
};

namespace {
constexpr ZefGuid kLateGuid = ZefMakeGuid("{7f4fd9cb-78bd-4657-9f76-6c68a42f6e39}");
const ZefClassInfo kLateInfo = {"TLate", sizeof(TLate), &kLateGuid, nullptr, 0};
} // namespace

XContainerClass& TLate::LateClass()
{
    static XContainerClass cls(&kLateInfo, &TMid::sClass, &TLate::Create, kZefKindContainer,
                               &XContainerClass::SchemaWithoutFields);
    return cls;
}
ZefClass* TLate::GetClass()
{
    return &LateClass();
}

TEST(XActionDispatch, AClassRegisteredLateGetsItsInheritedHandlerAtOnce)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    ZefPtr<TDerivedAction> derived = DispatchMakeAction<TDerivedAction>();
    ZefPtr<TBase> warm = MakeScene<TBase>();
    ASSERT_EQ(action->Apply(warm.Get()), S_OK); // the arrays exist before the class arrives

    ZefPtr<TLate> late(static_cast<TLate*>(TLate::Create()));
    const uint32_t lateId = late->GetClassNumber();
    ASSERT_EQ(XContainerClass::GetClassById(lateId), &TLate::LateClass());
    // Live actions were refreshed by the class's arrival, before any Apply.
    EXPECT_EQ(action->HandlerFor(lateId), &Note<kStrongMid>);
    // The derived action's Mid row is weaker than the strong Mid row but still passes down.
    EXPECT_EQ(derived->HandlerFor(lateId), &Note<kDerivedMid>);

    action->Notes.clear();
    EXPECT_EQ(action->Apply(late.Get()), S_OK);
    ASSERT_EQ(action->Notes.size(), 1u);
    EXPECT_EQ(action->Notes[0], kStrongMid);
}

TEST(XActionDispatch, ActionClassesHaveIndicesAndABindingView)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    ZefPtr<TBase> base = MakeScene<TBase>();
    ZefPtr<TOtherChild> child = MakeScene<TOtherChild>();
    EXPECT_EQ(ZefGetActionClass(TNoteAction::sClass.GetActionIndex()), &TNoteAction::sClass);
    EXPECT_NE(XAction::sClass.GetActionIndex(), TNoteAction::sClass.GetActionIndex());
    EXPECT_STREQ(XActionDefaultMethods().Name, "XAction_Methods");
    EXPECT_STREQ(TNoteAction_Methods.Name, "TNoteAction_Methods");

    const std::vector<XActionClass::Binding>& view = TNoteAction::sClass.GetBindingView();
    ASSERT_LT(child->GetClassNumber(), view.size());
    EXPECT_EQ(view[base->GetClassNumber()].Handler, &Note<kBase>);
    EXPECT_STREQ(ZefActionBindingName(view[base->GetClassNumber()].Kind), "Explicit");
    // The view passes every row's handler down to subclasses without a binding of their own.
    EXPECT_EQ(view[child->GetClassNumber()].Handler, &Note<kExactOther>);
    EXPECT_STREQ(ZefActionBindingName(view[child->GetClassNumber()].Kind), "Inherited");
}

TEST(XActionDispatch, HandlersFollowRenumberedContainerClasses)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    ZefPtr<TOtherChild> object = MakeScene<TOtherChild>();
    ASSERT_EQ(NoteFor<TOtherChild>(action.Get()), kBase);

    static const XContainerIdPair kPairs[] = {{&TOtherChild::kClassGuid, 1000}, {nullptr, 0}};
    static const XContainerIdMapping kMapping = {"test mapping", kPairs};
    ASSERT_EQ(XContainerClass::RegisterIdMapping(&kMapping), S_OK);
    ASSERT_EQ(TOtherChild::sClass.GetContainerId(), 1000);
    EXPECT_EQ(object->GetClassNumber(), 1000);
    // The live action was refreshed with the class in its new slot.
    EXPECT_EQ(action->HandlerFor(1000), &Note<kBase>);
    action->Notes.clear();
    EXPECT_EQ(action->Apply(object.Get()), S_OK);
    ASSERT_EQ(action->Notes.size(), 1u);
    EXPECT_EQ(action->Notes[0], kBase);
}

TEST(XActionDispatch, LiveActionsSurviveARestartOfTheActionSystem)
{
    ZefPtr<TNoteAction> action = DispatchMakeAction<TNoteAction>();
    ASSERT_EQ(action->GetDispatchTable()->AddHandler(&TOther::sClass, &Note<kSwapped>, kActionModeInherit), S_OK);
    // The strong exact row holds its class; the entry still reaches the subclass.
    ExpectNotes(action.Get(), {kBase, kStrongMid, kExactOther, kSwapped});

    ZefStopActionSystem();
    EXPECT_FALSE(ZefIsActionSystemStarted());
    EXPECT_EQ(TNoteAction::sClass.GetDispatchTable(), nullptr);
    ASSERT_EQ(ZefStartActionSystem(), S_OK);
    EXPECT_EQ(action->GetDispatchTable()->GetParent(), TNoteAction::sClass.GetDispatchTable());
    ExpectNotes(action.Get(), {kBase, kStrongMid, kExactOther, kSwapped});
    ZefPtr<TDerivedAction> fresh = DispatchMakeAction<TDerivedAction>();
    ExpectNotes(fresh.Get(), {kDerivedBase, kStrongMid, kExactOther, kDerivedBase});
}
