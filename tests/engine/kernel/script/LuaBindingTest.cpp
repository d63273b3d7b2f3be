// The Lua context, its libraries and the container binding.
#include "engine/kernel/script/LuaExtras.h"
#include "engine/kernel/script/XLuaBaseLibrary.h"
#include "engine/kernel/script/XLuaContext.h"
#include "engine/kernel/script/XLuaCtrLibrary.h"
#include "engine/kernel/script/XLuaIoLibrary.h"
#include "engine/kernel/script/XLuaMathLibrary.h"
#include "engine/kernel/script/XLuaStringLibrary.h"
#include "engine/kernel/script/XLuaTabLibrary.h"
#include "engine/kernel/script/XLuaZefLibrary.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/engine/kernel/script/LuaChunkBytes.h"
#include "tests/engine/kernel/script/ScriptTestRecords.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Gives each test its own Lua context with the base, math, string, table and container libraries,
// plus three globals backed by engine objects. Tests run script text through Run, Eval or Fails,
// then look at the C++ objects to see what the script did. Error text from the context gathers in
// m_Errors.
class LuaBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context = XLuaContext::Create();
        ASSERT_TRUE(m_Context);
        ASSERT_EQ(m_Context->Initialise(), S_OK);
        // Installed before the libraries are added, so an error raised while one opens is captured
        // too. The fixture's own address comes back to Capture as the user pointer.
        m_Context->SetErrorHandler(&Capture, this);
        ASSERT_NE(m_Context->AddLibrary(XLuaBaseLibrary::kClassGuid), nullptr);
        ASSERT_NE(m_Context->AddLibrary(XLuaMathLibrary::kClassGuid), nullptr);
        ASSERT_NE(m_Context->AddLibrary(XLuaStringLibrary::kClassGuid), nullptr);
        ASSERT_NE(m_Context->AddLibrary(XLuaTabLibrary::kClassGuid), nullptr);
        ASSERT_NE(m_Context->AddLibrary(XLuaCtrLibrary::kClassGuid), nullptr);
        // Only available after the container library has been added. The pointer is borrowed from
        // the context and must not be used after the context is reset.
        m_Library = m_Context->GetContainerLibrary();
        ASSERT_NE(m_Library, nullptr);

        m_Unit = static_cast<ScriptUnit*>(ScriptUnit::sClass.CreateInstance());
        m_Weapon = static_cast<ScriptWeapon*>(ScriptWeapon::sClass.CreateInstance());
        SetGlobal("unit", m_Unit.Get(), true);
        // The same object as unit, pushed as read-only. A write through one name is therefore
        // visible through the other.
        SetGlobal("ro", m_Unit.Get(), false);
        SetGlobal("weapon", m_Weapon.Get(), true);
    }
    // Closes the context while the other members still exist. Members are destroyed in reverse
    // order, so otherwise m_Errors would be gone before the context, and an error reported while
    // it closes would write to a dead string.
    void TearDown() override { m_Context.Reset(); }

    // Appends, so several reports from one run are kept together. Run clears the text first; tests
    // that call the context directly clear it themselves.
    static void Capture(void* user, const char* text) { static_cast<LuaBindingTest*>(user)->m_Errors += text; }

    void SetGlobal(const char* name, XContainer* container, bool writable)
    {
        if (writable) {
            EXPECT_EQ(m_Library->PushContainer(container), S_OK);
        } else {
            EXPECT_EQ(m_Library->PushConstContainer(container), S_OK);
        }
        // Pops the value that was just pushed, which leaves the stack as it was.
        lua_setglobal(m_Context->GetState(), name);
    }

    ZefResult Run(const std::string& code)
    {
        m_Errors.clear();
        return m_Context->ExecuteBuffer(code.data(), code.size());
    }

    // tostring() of an expression, evaluated in Lua.
    std::string Eval(const std::string& expression)
    {
        // The value goes through a global because ExecuteBuffer returns only a status. On failure
        // the error text becomes the result, so a comparison in a test shows what went wrong.
        if (ZefFailed(Run("__result = tostring(" + expression + ")")))
            return "error: " + m_Errors;
        lua_State* L = m_Context->GetState();
        lua_getglobal(L, "__result");
        // Copied before the pop: the characters belong to the Lua string and may go once nothing
        // refers to it.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }

    // Runs code that must fail; the error text.
    std::string Fails(const std::string& code)
    {
        // A run that succeeds is recorded as a test failure but does not stop the test; the
        // returned text is then usually empty.
        ZefResult r = Run(code);
        EXPECT_TRUE(ZefFailed(r)) << code;
        return m_Errors;
    }

    ZefPtr<XLuaContext> m_Context;
    XLuaCtrLibrary* m_Library = nullptr;
    ZefPtr<ScriptUnit> m_Unit;
    ZefPtr<ScriptWeapon> m_Weapon;
    std::string m_Errors;
};

// ---------------------------------------------------------------------------------------------
// Reading fields.

TEST_F(LuaBindingTest, FieldsReadAsTheLuaValueOfTheirType)
{
    struct Case
    {
        const char* Name;
        const char* Expression;
        const char* Expected;
    };
    // The expected texts are the values a new ScriptUnit starts with, after tostring, so an empty
    // reference shows as the word nil. In the Get form of a plain field the value comes back
    // without a call.
    const Case cases[] = {
        {"int32 as number", "unit.Health", "100"},
        {"float32 as number", "unit.Speed", "2.5"},
        {"float32 type", "type(unit.Speed)", "number"},
        {"boolean", "unit.Alive", "true"},
        {"string", "unit.Name", "grunt"},
        {"enum as its name", "unit.Mode", "Move"},
        {"uint8", "unit.Small", "0"},
        {"compound as text", "type(unit.Pos)", "string"},
        {"empty reference", "unit.Target", "nil"},
        {"value through the Get form", "unit.GetHealth", "100"},
        {"read-only container reads", "ro.Name", "grunt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.Expression), c.Expected) << c.Name;
    }
}

TEST_F(LuaBindingTest, AReferencedContainerReadsAsAContainerValue)
{
    ZefPtr<ScriptUnit> other(static_cast<ScriptUnit*>(ScriptUnit::sClass.CreateInstance()));
    other->m_Name = "target";
    m_Unit->m_Target = other;
    EXPECT_EQ(Eval("unit.Target.Name"), "target");
    // The write lands in the referenced object itself, not in a copy made by reading the field.
    ASSERT_EQ(Run("unit.Target.Health = 7"), S_OK) << m_Errors;
    EXPECT_EQ(other->m_Health, 7);
    // What a read-only value hands out stays read-only.
    EXPECT_NE(Fails("ro.Target.Health = 8").find("Health member modification attempted on const container"),
              std::string::npos);
    EXPECT_EQ(other->m_Health, 7);
}

// ---------------------------------------------------------------------------------------------
// Writing fields.

TEST_F(LuaBindingTest, AssignmentsConvertTheValueToTheFieldType)
{
    // The fraction is cut off: 1.5 is stored as 1.
    ASSERT_EQ(Run("unit.Health = 1.5"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Health, 1);
    ASSERT_EQ(Run("unit.Health = -42"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Health, -42);
    // Small values survive (text with six decimals would have made this 0).
    ASSERT_EQ(Run("unit.Speed = 0.0000001"), S_OK) << m_Errors;
    EXPECT_FLOAT_EQ(m_Unit->m_Speed, 1e-7f);
    // Booleans are stored as 0 or 1, and a number is accepted in place of true.
    ASSERT_EQ(Run("unit.Alive = false"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Alive, 0);
    ASSERT_EQ(Run("unit.Alive = 1"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Alive, 1);
    ASSERT_EQ(Run("unit.Name = 'hero'"), S_OK) << m_Errors;
    EXPECT_STREQ(m_Unit->m_Name.GetText(), "hero");
    ASSERT_EQ(Run("unit.Name = 12"), S_OK) << m_Errors;
    EXPECT_STREQ(m_Unit->m_Name.GetText(), "12");
    // A number becomes a string as Lua writes it, not with every digit of the double.
    ASSERT_EQ(Run("unit.Name = 0.1"), S_OK) << m_Errors;
    EXPECT_STREQ(m_Unit->m_Name.GetText(), "0.1");
    // An enum is written by the name it reads as; Fire is stored as 2.
    ASSERT_EQ(Run("unit.Mode = 'Fire'"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Mode, 2u);
    ASSERT_EQ(Run("unit.Small = 200"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Small, 200);
    // A member the table does not name keeps its value: y stays at the 2 it started with.
    ASSERT_EQ(Run("unit.Pos = {x = 7, z = 9}"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Pos[0], 7.0f);
    EXPECT_EQ(m_Unit->m_Pos[1], 2.0f);
    EXPECT_EQ(m_Unit->m_Pos[2], 9.0f);
    // Writes from scripts mark the object as modified, just as the engine needs to know of any
    // other change.
    EXPECT_NE(m_Unit->GetFlags() & kZefObjectModified, 0u);
}

TEST_F(LuaBindingTest, ReferenceFieldsTakeContainersOfTheirClass)
{
    // The Lua variable is local and ends with the chunk, so the field's own reference must keep
    // the new unit alive.
    ASSERT_EQ(Run("local t = ZefCreateInstance('ScriptUnit'); t.Name = 'made'; unit.Target = t"), S_OK) << m_Errors;
    ASSERT_TRUE(m_Unit->m_Target);
    EXPECT_STREQ(m_Unit->m_Target->m_Name.GetText(), "made");
    // Payload accepts a weapon, while Target on the next lines refuses the same object: the check
    // is made against the class each field declares.
    ASSERT_EQ(Run("unit.Payload = weapon"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Payload.Get(), static_cast<XContainer*>(m_Weapon.Get()));
    EXPECT_NE(Fails("unit.Target = weapon").find("Invalid container class for field Target"), std::string::npos);
    ASSERT_EQ(Run("unit.Target = nil"), S_OK) << m_Errors;
    EXPECT_FALSE(m_Unit->m_Target);
}

TEST_F(LuaBindingTest, BadKeysAndValuesRaiseErrorsAndChangeNothing)
{
    struct Case
    {
        const char* Name;
        const char* Code;
        const char* Message;
    };
    // Names are resolved before values are converted, and a number used as a key is reported as an
    // unknown field. Entry numbers in the array messages count from 1, as in Lua, so the 'x' in
    // {1, 'x'} is entry 2.
    const Case cases[] = {
        {"unknown read", "local x = unit.Bogus", "Unknown field: Bogus"},
        {"unknown write", "unit.Bogus = 1", "Unknown field: Bogus"},
        {"number key", "local x = unit[1]", "Unknown field: 1"},
        {"array read", "local x = unit.Children", "Children isn't a getable member"},
        {"array write without table", "unit.Weights = 3", "Weights isn't a setable member"},
        {"read-only write", "ro.Health = 1", "Health member modification attempted on const container"},
        {"table into a number", "unit.Health = {}", "Invalid value for field Health"},
        {"function into a string", "unit.Name = print", "Invalid value for field Name"},
        {"number into a reference", "unit.Target = 5", "Invalid value for field Target"},
        {"read-only into a reference", "unit.Payload = ro", "Invalid value for field Payload"},
        {"bad enum name", "unit.Mode = 'Dance'", "Invalid value for field Mode"},
        {"wrong entry in an array table", "unit.Weights = {1, 'x'}", "Invalid table value for Weights: entry 2"},
        {"container for a number array", "unit.Weights = {weapon}", "Invalid table value for Weights: entry 1"},
    };
    for (const Case& c : cases) {
        std::string errors = Fails(c.Code);
        EXPECT_NE(errors.find(c.Message), std::string::npos) << c.Name << ": " << errors;
    }
    EXPECT_EQ(m_Unit->m_Health, 100);
    // The table {1, 'x'} had a good first entry, yet nothing of it was stored.
    EXPECT_EQ(m_Unit->m_Weights.GetCount(), 0u);
    EXPECT_STREQ(m_Unit->m_Name.GetText(), "grunt");
}

TEST_F(LuaBindingTest, MetatablesAreHiddenFromScripts)
{
    // Lua's getmetatable returns the __metatable field when there is one, so scripts receive this
    // text and never the table with the binding's functions.
    EXPECT_EQ(Eval("getmetatable(unit)"), "container");
    EXPECT_EQ(Eval("getmetatable(ro)"), "container");
}

// ---------------------------------------------------------------------------------------------
// Array fields.

TEST_F(LuaBindingTest, ArrayMethodsEditReferenceArrays)
{
    // Indices in the array methods start at 0, unlike those of Lua tables. Reading past the end
    // returns no value at all, not nil, which is why the script counts results with select. The
    // comments in the script show the array after each step.
    const char* code = R"(
        local a = ZefCreateInstance('ScriptUnit'); a.Name = 'a'
        local b = ZefCreateInstance('ScriptUnit'); b.Name = 'b'
        local c = ZefCreateInstance('ScriptUnit'); c.Name = 'c'
        unit:AppendChildren(a)
        unit:AppendChildren(b)
        unit:InsertChildren(0, c)          -- c a b
        unit:SetChildren(2, a)             -- c a a
        unit:RemoveChildren(1)             -- c a
        first = unit:GetChildren(0).Name
        second = unit:GetChildren(1).Name
        past = select('#', unit:GetChildren(2))
        unit:GetChildren(1).Health = 5
    )";
    ASSERT_EQ(Run(code), S_OK) << m_Errors;
    EXPECT_EQ(Eval("first .. second"), "ca");
    EXPECT_EQ(Eval("past"), "0");
    ASSERT_EQ(m_Unit->m_Children.GetCount(), 2u);
    // GetChildren hands out the element itself, so setting Health through it changes the object in
    // the array.
    EXPECT_EQ(static_cast<ScriptUnit*>(m_Unit->m_Children[1])->m_Health, 5);
    // The second argument is a count, not an end index: two elements are removed from index 0.
    ASSERT_EQ(Run("unit:RemoveChildren(0, 2)"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Children.GetCount(), 0u);
}

TEST_F(LuaBindingTest, TablesFillPlainCompoundAndStringArrays)
{
    // Values are taken as numbers and not through text with six decimals, which would turn the
    // last one into 0.
    ASSERT_EQ(Run("unit.Weights = {0.5, 0.25, 0.0000001}"), S_OK) << m_Errors;
    ASSERT_EQ(m_Unit->m_Weights.GetCount(), 3u);
    EXPECT_EQ(m_Unit->m_Weights[0], 0.5f);
    EXPECT_FLOAT_EQ(m_Unit->m_Weights[2], 1e-7f);
    EXPECT_EQ(Eval("unit:GetWeights(1)"), "0.25");

    // Given a table, the Set method replaces the whole array like an assignment. These values are
    // what the next line's partial entry falls back on.
    ASSERT_EQ(Run("unit:SetPoints({{1, 2, 3}, {4, 5, 6}})"), S_OK) << m_Errors;
    ASSERT_EQ(Run("unit.Points = {{x = 10, z = 30}, {7, 8, 9}}"), S_OK) << m_Errors;
    ASSERT_EQ(m_Unit->m_Points.GetCount(), 2u);
    // Named members set x and z and leave y; the plain list sets x, y, z in order.
    EXPECT_EQ(m_Unit->m_Points[0].x, 10.0f);
    EXPECT_EQ(m_Unit->m_Points[0].y, 2.0f);
    EXPECT_EQ(m_Unit->m_Points[0].z, 30.0f);
    EXPECT_EQ(m_Unit->m_Points[1].y, 8.0f);
    EXPECT_EQ(Eval("unit:GetPoints(1).z"), "9");

    // The n entry gives the length and is not stored as an element.
    ASSERT_EQ(Run("unit.Tags = {'red', 'blue', n = 2}"), S_OK) << m_Errors;
    ASSERT_EQ(m_Unit->m_Tags.GetCount(), 2u);
    EXPECT_STREQ(m_Unit->m_Tags[1].GetText(), "blue");
    ASSERT_EQ(Run("unit.Tags = {}"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Tags.GetCount(), 0u);
}

// Filling an array reads the table raw: no metamethod of an entry runs while the binding writes,
// so a handler that replaces the array (or fails) cannot make it write into freed storage.
TEST_F(LuaBindingTest, FillingAnArrayRunsNoScriptCode)
{
    // Known values to start from, so that kept and overwritten members can be told apart below.
    ASSERT_EQ(Run("unit.Points = {{1, 2, 3}, {4, 5, 6}}"), S_OK) << m_Errors;
    struct Case
    {
        const char* Name;
        const char* Handler;
    };
    // A handler would run on any normal read of a missing key and set hit. The first one also
    // empties and regrows the array, which would move its storage in the middle of the fill.
    const Case cases[] = {
        {"reassigns the array", "function(t, k) hit = true unit.Points = {} unit.Points = {n = 100} end"},
        {"raises an error", "function(t, k) hit = true error('refused') end"},
    };
    for (const Case& c : cases) {
        // The array grows from two points to three. The first entry lacks y and z, the second is
        // empty and the third has only y, so the last two would call the handler if they were read
        // normally.
        ASSERT_EQ(Run(std::string("hit = nil local meta = {__index = ") + c.Handler +
                      "} unit.Points = {{x = 7}, setmetatable({}, meta), setmetatable({y = 9}, meta)}"),
                  S_OK)
            << c.Name << ": " << m_Errors;
        EXPECT_EQ(Eval("hit"), "nil") << c.Name;
        ASSERT_EQ(m_Unit->m_Points.GetCount(), 3u) << c.Name;
        EXPECT_EQ(m_Unit->m_Points[0].x, 7.0f) << c.Name;
        EXPECT_EQ(m_Unit->m_Points[0].y, 2.0f) << c.Name; // kept from before
        EXPECT_EQ(m_Unit->m_Points[1].x, 4.0f) << c.Name; // an empty table changes nothing
        EXPECT_EQ(m_Unit->m_Points[2].y, 9.0f) << c.Name;
        // Back to two known points, because the next case checks the same kept values.
        ASSERT_EQ(Run("unit.Points = {{1, 2, 3}, {4, 5, 6}}"), S_OK) << m_Errors;
    }
    // The length's "n" is read raw too.
    ASSERT_EQ(Run("hit = nil unit.Weights = setmetatable({1, 2}, {__index = function() hit = true return 5 end})"),
              S_OK)
        << m_Errors;
    // Had the handler been asked for n, the length would have been 5 instead of 2.
    EXPECT_EQ(Eval("hit"), "nil");
    EXPECT_EQ(m_Unit->m_Weights.GetCount(), 2u);
}

// A refused table leaves the array as it was, whatever entry is refused.
TEST_F(LuaBindingTest, ARefusedTableLeavesTheArrayUnchanged)
{
    ASSERT_EQ(Run("unit.Points = {{1, 2, 3}, {4, 5, 6}}"), S_OK) << m_Errors;
    // The address is compared as well as the contents, since an array rebuilt with equal values
    // would have moved.
    const void* before = m_Unit->m_Points.GetData();
    // The bad entry comes last, so the two good ones before it must not have been written by the
    // time it is found.
    EXPECT_NE(Fails("unit.Points = {{9, 9, 9}, {9, 9, 9}, 'not a point'}").find("Invalid table value"),
              std::string::npos);
    // The table holds no elements, only a length of 2 to the power 24. The length alone must be
    // refused, before storage is made for it.
    EXPECT_NE(Fails("unit.Points = {n = 16777216}").find("Points: too many elements"), std::string::npos);
    EXPECT_EQ(m_Unit->m_Points.GetData(), before);
    ASSERT_EQ(m_Unit->m_Points.GetCount(), 2u);
    EXPECT_EQ(m_Unit->m_Points[1].z, 6.0f);
}

TEST_F(LuaBindingTest, AMethodActsOnItsOwnFieldEvenWhenAnotherWasLookedUpSince)
{
    // Both methods are fetched before either is called. If the binding remembered just the last
    // field looked up, append would act on Weights.
    const char* code = R"(
        local append = unit.AppendChildren
        local weights = unit.SetWeights
        append(unit, weapon)
        weights(unit, {1, 2})
    )";
    ASSERT_EQ(Run(code), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Children.GetCount(), 1u);
    EXPECT_EQ(m_Unit->m_Weights.GetCount(), 2u);
}

TEST_F(LuaBindingTest, BadArrayMethodCallsRaiseErrors)
{
    struct Case
    {
        const char* Name;
        const char* Code;
        const char* Message;
    };
    // The arrays are empty here, so index 0 is already past the end for set and remove, while
    // insert allows 0 as the place to append. 0/0 gives NaN, for which every ordered comparison is
    // false, so a range check has to be written to catch it.
    const Case cases[] = {
        {"called with a dot", "local x = unit.GetChildren(0)", "call it as a method"},
        {"on a container of another class", "local f = unit.AppendChildren; f(weapon, unit)", "not a member"},
        {"on a read-only container", "ro:AppendChildren(weapon)", "attempted on const container"},
        {"number instead of a container", "unit:AppendChildren(3)", "Invalid argument to AppendChildren"},
        {"read-only element", "unit:AppendChildren(ro)", "Invalid argument to AppendChildren"},
        {"containers into a number array", "unit:AppendWeights(weapon)", "Invalid argument to AppendWeights"},
        {"negative index", "local x = unit:GetChildren(-1)", "Invalid index for Children"},
        {"NaN index", "local x = unit:GetChildren(0/0)", "Invalid index for Children"},
        {"remove past the end", "unit:RemoveChildren(0)", "Index out of range in RemoveChildren"},
        {"insert past the end", "unit:InsertChildren(1, weapon)", "Index out of range in InsertChildren"},
        {"set past the end", "unit:SetChildren(0, weapon)", "Index out of range in SetChildren"},
        {"append of another class", "unit:AppendSquad(weapon)", "Invalid container class for Squad"},
        {"insert of another class", "unit:InsertSquad(0, weapon)", "Invalid container class for Squad"},
        {"table entry of another class", "unit.Squad = {unit, weapon}", "Invalid table value for Squad: entry 2"},
    };
    for (const Case& c : cases) {
        std::string errors = Fails(c.Code);
        EXPECT_NE(errors.find(c.Message), std::string::npos) << c.Name << ": " << errors;
    }
    EXPECT_EQ(m_Unit->m_Children.GetCount(), 0u);
    EXPECT_EQ(m_Unit->m_Squad.GetCount(), 0u);

    // Elements of the array's own class are taken; a set of another class is refused too.
    ASSERT_EQ(Run("unit:AppendSquad(ZefCreateInstance('ScriptUnit')) unit.Squad = {unit, unit}"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Squad.GetCount(), 2u);
    EXPECT_NE(Fails("unit:SetSquad(1, weapon)").find("Invalid container class for Squad"), std::string::npos);
    EXPECT_EQ(m_Unit->m_Squad[1], m_Unit.Get());
    // Two references from its own array would otherwise keep the unit alive after the fixture lets
    // go of it.
    EXPECT_EQ(m_Unit->m_Squad.Remove(0, 2), S_OK); // the unit held itself
}

// ---------------------------------------------------------------------------------------------
// Creation, copies and lifetime.

TEST_F(LuaBindingTest, CreateInstanceMakesContainersByClassName)
{
    EXPECT_EQ(Eval("ZefCreateInstance('ScriptWeapon').Ammo"), "3");
    // An unknown class, or one that is no container, gives no result and no error. An argument of
    // the wrong type does raise one.
    EXPECT_EQ(Eval("select('#', ZefCreateInstance('NoSuchClass'))"), "0");
    EXPECT_EQ(Eval("select('#', ZefCreateInstance('XLuaContext'))"), "0"); // not a container
    EXPECT_NE(Fails("ZefCreateInstance(5)").find("expects a class name"), std::string::npos);
}

TEST_F(LuaBindingTest, CloneCopiesAndPrintChecksItsArgument)
{
    // A clone of a read-only value can be written to, and changes to it do not reach the source
    // object.
    ASSERT_EQ(Run("copy = ro:clone(); copy.Health = 1; ro:print()"), S_OK) << m_Errors;
    EXPECT_EQ(m_Unit->m_Health, 100);
    EXPECT_EQ(Eval("copy.Health"), "1");
    EXPECT_NE(Fails("unit.print(5)").find("ctr expected"), std::string::npos);
}

TEST_F(LuaBindingTest, ContainerValuesKeepTheirContainersAlive)
{
    // Counts are compared with this start value because the fixture's own weapon is alive as well.
    int before = LiveCount(ScriptWeapon::sClass);
    ASSERT_EQ(Run("kept = ZefCreateInstance('ScriptWeapon')"), S_OK) << m_Errors;
    // Collecting while the global still holds the value shows that a reachable container survives.
    m_Context->CollectGarbage();
    EXPECT_EQ(LiveCount(ScriptWeapon::sClass), before + 1);
    ASSERT_EQ(Run("kept = nil"), S_OK);
    m_Context->CollectGarbage();
    EXPECT_EQ(LiveCount(ScriptWeapon::sClass), before);
}

// Each way of leaving garbage behind without a script allocating is freed by the next collection,
// however many collections that found nothing ran before it.
TEST_F(LuaBindingTest, CollectionsFreeWhatEachChangeLeftAfterQuietOnes)
{
    lua_State* L = m_Context->GetState();
    // Four collections in a row, more than enough to finish pending finalisers and to leave quiet
    // ones behind. The memory then in use is the baseline for the next change.
    const auto settle = [&] {
        for (int i = 0; i < 4; ++i)
            m_Context->CollectGarbage();
        return m_Context->GetMemoryInUse();
    };
    // The function is made together with the big string, so the later call creates nothing new and
    // simply drops the string.
    ASSERT_EQ(Run("function dropBig() big = nil end big = string.rep('x', 100000)"), S_OK) << m_Errors;
    size_t held = settle();
    ASSERT_EQ(m_Context->CallFunction("dropBig"), S_OK) << m_Errors; // a script run that allocates nothing
    // The string takes at least 100000 bytes; the margin of 90000 leaves room for small changes in
    // other memory.
    EXPECT_LT(settle() + 90000, held);

    // This reference is made and dropped from the engine side, with no script running in between.
    // The long name makes its release visible in the memory figure.
    const int ref = m_Context->MakeNameRef(std::string(50000, 'n').c_str());
    ASSERT_GE(ref, 0);
    held = settle();
    m_Context->DropNameRef(ref);
    EXPECT_LT(settle() + 40000, held);

    // A finalised container value is freed only by the collection after the one that finalised it.
    const int before = LiveCount(ScriptWeapon::sClass);
    ASSERT_EQ(Run("made = ZefCreateInstance('ScriptWeapon') function dropMade() made = nil end"), S_OK) << m_Errors;
    held = settle();
    ASSERT_EQ(m_Context->CallFunction("dropMade"), S_OK) << m_Errors;
    // A single collection, not settle, so that the state between finalising and freeing can be
    // seen: the weapon is gone but its Lua value still takes memory.
    m_Context->CollectGarbage();
    EXPECT_EQ(LiveCount(ScriptWeapon::sClass), before);
    const size_t finalised = m_Context->GetMemoryInUse();
    m_Context->CollectGarbage();
    EXPECT_LT(m_Context->GetMemoryInUse(), finalised);
    EXPECT_LT(settle(), held);
    // None of the calls above may leave a value on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

// ---------------------------------------------------------------------------------------------
// The table-length helper.

TEST_F(LuaBindingTest, TableLengthFollowsNThenTheLargestKey)
{
    struct Case
    {
        const char* Table;
        uint32_t Length;
    };
    // A numeric n wins, even over an empty table. Without one, the largest numeric key counts, so
    // gaps do not shorten the result: {[10] = true, 1} has length 10. Text keys add nothing, and
    // an n that is not a number is ignored.
    const Case cases[] = {
        {"{n = 5}", 5},           {"{1, 2, nil, 4}", 4}, {"{}", 0},
        {"{[10] = true, 1}", 10}, {"{x = 1, y = 2}", 0}, {"{n = 'text', 1, 2}", 2},
    };
    lua_State* L = m_Context->GetState();
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("__t = ") + c.Table), S_OK) << c.Table;
        lua_getglobal(L, "__t");
        // Preset to a value that no case expects, so a length that was never written would be
        // noticed.
        uint32_t length = 99;
        EXPECT_EQ(LuaTableLength(L, -1, &length), S_OK) << c.Table;
        EXPECT_EQ(length, c.Length) << c.Table;
        lua_pop(L, 1);
    }
}

TEST_F(LuaBindingTest, TableLengthRefusesWhatIsNoTable)
{
    lua_State* L = m_Context->GetState();
    int top = lua_gettop(L);
    uint32_t length = 99;
    lua_pushnumber(L, 3);
    EXPECT_EQ(LuaTableLength(L, -1, &length), E_INVALIDARG);
    // The output is cleared on refusal, so a caller that ignores the result sees an empty table.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(LuaTableLength(L, 40, &length), E_INVALIDARG); // outside the stack
    // The globals are a table, but they are reached through a pseudo-index, which the helper does
    // not accept.
    EXPECT_EQ(LuaTableLength(L, LUA_GLOBALSINDEX, &length), E_INVALIDARG);
    lua_pushnumber(L, 1);
    lua_pushnil(L);
    // An otherwise empty table whose n is -3; taken as unsigned, that would become a huge length.
    lua_createtable(L, 0, 1);
    lua_pushnumber(L, -3);
    lua_setfield(L, -2, "n");
    EXPECT_EQ(LuaTableLength(L, -1, &length), E_INVALIDARG); // a negative count
    // Drops everything pushed since the start, whatever the number of values.
    lua_settop(L, top);
}

// ---------------------------------------------------------------------------------------------
// The context.

TEST_F(LuaBindingTest, LoadingCodeAndTheSystemLibrariesAreOutOfReach)
{
    // Reading a missing global is no error in Lua, and type gives the text nil for it, so one
    // expression serves for every name.
    for (const char* name :
         {"io", "os", "debug", "dofile", "loadfile", "loadstring", "load", "require", "package", "newproxy"})
        EXPECT_EQ(Eval(std::string("type(") + name + ")"), "nil") << name;
    EXPECT_EQ(Eval("type(string.format)"), "function");
    EXPECT_EQ(Eval("math.floor(2.5)"), "2");
    EXPECT_EQ(Eval("table.concat({1, 2}, ',')"), "1,2");
}

TEST_F(LuaBindingTest, TranscendentalMathGivesTheEnginesOwnBits)
{
    // Each is the engine's single-precision result, whatever the C library would give.
    struct Case
    {
        const char* Expression;
        double Expected;
    };
    // The expected values come from the same single-precision functions and are widened to double.
    // The arguments are floats as well: 0.3 as a float is not the double 0.3, and the result must
    // reflect that.
    const Case cases[] = {
        {"math.sin(1)", double(ZefDetSin(1.0f))},
        {"math.cos(2.5)", double(ZefDetCos(2.5f))},
        {"math.tan(0.3)", double(ZefDetTan(0.3f))},
        {"math.asin(0.5)", double(ZefDetAsin(0.5f))},
        {"math.acos(-0.2)", double(ZefDetAcos(-0.2f))},
        {"math.atan(3)", double(ZefDetAtan(3.0f))},
        {"math.atan2(1, -2)", double(ZefDetAtan2(1.0f, -2.0f))},
        {"math.exp(1.5)", double(ZefDetExp(1.5f))},
        {"math.log(10)", double(ZefDetLog(10.0f))},
        {"math.pow(2, 0.5)", double(ZefDetPow(2.0f, 0.5f))},
        {"math.tanh(100)", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("string.format('%.17g', ") + c.Expression + ")"), [&] {
            char text[64];
            // Seventeen significant digits tell any two doubles apart, so comparing the texts
            // compares the exact values.
            std::snprintf(text, sizeof text, "%.17g", c.Expected);
            return std::string(text);
        }()) << c.Expression;
    EXPECT_EQ(Eval("math.sin('x')").rfind("error", 0), 0u); // a bad argument is Lua's own error
}

TEST_F(LuaBindingTest, PrecompiledChunksAreRefusedFromBuffers)
{
    lua_State* L = m_Context->GetState();
    const char* source = "compiled = true";
    // Compiles the source without running it. The global can therefore be set only if one of the
    // calls below executes the bytes.
    ASSERT_EQ(luaL_loadbuffer(L, source, std::strlen(source), "x"), 0);
    std::string bytes = LuaChunkBytes(L);
    lua_pop(L, 1);
    m_Errors.clear();
    // Both ways of running a buffer must refuse the bytes, since either could be given data that
    // did not come from source text.
    EXPECT_EQ(m_Context->ExecuteBuffer(bytes.data(), bytes.size()), E_FAIL);
    EXPECT_EQ(m_Context->ExecuteChunk(bytes.data(), bytes.size()), E_FAIL);
    EXPECT_NE(m_Errors.find("precompiled chunk refused"), std::string::npos);
    // Comes after the check of the error text, because Eval clears it.
    EXPECT_EQ(Eval("compiled"), "nil");
}

// Files: a precompiled chunk runs only when read through the installed-data storage.
TEST_F(LuaBindingTest, PrecompiledFilesRunOnlyFromTheInstalledData)
{
    lua_State* L = m_Context->GetState();
    const char* source = "compiledFile = 42";
    ASSERT_EQ(luaL_loadbuffer(L, source, std::strlen(source), "x"), 0);
    std::string bytes = LuaChunkBytes(L);
    lua_pop(L, 1);
    char folder[] = "/tmp/zef_lub_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string root = std::string(folder) + "/";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(root + "level.lub", std::ios::binary) << bytes;
    // Two storages over the same folder: what decides is which storage object the file is read
    // through, not where the file lies.
    ZefPtr<XFileStorage> bundle(XFileStorage::Create(root.c_str()));
    ZefPtr<XFileStorage> installed(XFileStorage::Create(root.c_str()));
    // The published storage is shared by the whole process, so the former one is kept and put back
    // before the local storage is released.
    XStorage* previous = ZefGetInstalledDataStorage();
    ZefPublishInstalledDataStorage(installed.Get());
    EXPECT_EQ(m_Context->ExecuteFile("level.lub", bundle.Get()), E_FAIL);
    // The refused file must not have run in part; this also keeps the 42 below from being a
    // leftover.
    EXPECT_EQ(Eval("compiledFile"), "nil");
    EXPECT_EQ(m_Context->ExecuteFile("level.lub", installed.Get()), S_OK) << m_Errors;
    EXPECT_EQ(Eval("compiledFile"), "42");
    ZefPublishInstalledDataStorage(previous);
    std::remove((root + "level.lub").c_str());
    rmdir(folder);
}

TEST_F(LuaBindingTest, CallsReachGlobalsAndReportErrorsWithoutUnwindingTheEngine)
{
    ASSERT_EQ(Run("function Twice(x) got = x * 2 end function Boom() error('bang') end "
                  "function Pair(a, b) same = (a == b) end"),
              S_OK);
    EXPECT_EQ(m_Context->HasFunction("Twice"), S_OK);
    EXPECT_EQ(m_Context->HasFunction("Missing"), E_FAIL);
    EXPECT_EQ(m_Context->CallFunction("Missing"), E_FAIL);
    // A result cannot be returned to the caller here, so the script leaves it in a global: 1.5
    // doubled prints as 3.
    EXPECT_EQ(m_Context->CallFunctionFloat("Twice", 1.5f), S_OK);
    EXPECT_EQ(Eval("got"), "3");
    // Only the address matters: the same pointer passed twice must arrive as two equal Lua values.
    int marker = 0;
    EXPECT_EQ(m_Context->CallFunction2("Pair", &marker, &marker), S_OK);
    EXPECT_EQ(Eval("same"), "true");
    m_Errors.clear();
    EXPECT_EQ(m_Context->CallFunction("Boom"), E_FAIL);
    EXPECT_NE(m_Errors.find("bang"), std::string::npos);
    EXPECT_EQ(m_Context->GetLastErrorLine(), 1);
    EXPECT_STREQ(m_Context->GetLastErrorSource().GetText(), "inputchunk");
    // A failed call must clean up its function, arguments and error message as well.
    EXPECT_EQ(lua_gettop(m_Context->GetState()), 0);
    EXPECT_EQ(Fails("this is not lua").empty(), false);
}

TEST_F(LuaBindingTest, AScriptThatEatsMemoryFailsInsteadOfEndingTheProgram)
{
    // Allows one MiB above what is in use now, so the string of four MiB cannot fit while the
    // context itself keeps working.
    m_Context->SetMemoryBudget(m_Context->GetMemoryInUse() + (size_t(1) << 20));
    std::string errors = Fails("local s = string.rep('x', 4 * 1024 * 1024)");
    EXPECT_NE(errors.find("memory"), std::string::npos) << errors;
    // Raised again before the last check, which shows that the state can still be used after
    // running out of memory.
    m_Context->SetMemoryBudget(XLuaContext::kDefaultMemoryBudget);
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(LuaBindingTest, AScriptThatNeverReturnsIsStopped)
{
    m_Context->SetInstructionLimit(100000);
    // Defined in a run of its own, so the limit is reached inside CallFunction and not while the
    // chunk executes.
    ASSERT_EQ(Run("function Spin() while true do end end"), S_OK);
    m_Errors.clear();
    EXPECT_EQ(m_Context->CallFunction("Spin"), E_FAIL);
    EXPECT_NE(m_Errors.find("script ran for too long"), std::string::npos) << m_Errors;
    // The count starts again with the next call.
    EXPECT_EQ(Eval("1 + 1"), "2");
    // A thousand rounds stay well under the limit; the sum is 1000 * 1001 / 2 = 500500.
    ASSERT_EQ(Run("local n = 0 for i = 1, 1000 do n = n + i end total = n"), S_OK) << m_Errors;
    EXPECT_EQ(Eval("total"), "500500");
}

// Looking a function up by name may run script code (an __index of the globals): it runs inside
// the protected call and within the count, so it can neither end nor hang the program.
TEST_F(LuaBindingTest, LookingUpAFunctionIsProtectedAndCounted)
{
    m_Context->SetInstructionLimit(100000);
    struct Case
    {
        const char* Name;
        const char* Index;
        const char* Expected;
        // The memory case uses 0, which keeps the instruction count from ending its loop before
        // the memory budget does.
        int Limit;
    };
    const Case cases[] = {
        {"erroring", "function() error('boom') end", "boom", 100000},
        {"looping", "function() while true do end end", XLuaContext::kTooLongText, 100000},
        {"eating memory", "function() local t = {} while true do t[#t + 1] = {} end end", "not enough memory", 0},
    };
    for (const Case& c : cases) {
        m_Context->SetInstructionLimit(c.Limit);
        // Set for each case from the memory in use at that moment, so what an earlier case left
        // behind does not reduce the room.
        m_Context->SetMemoryBudget(m_Context->GetMemoryInUse() + (size_t(1) << 20));
        ASSERT_EQ(Run(std::string("setmetatable(_G, {__index = ") + c.Index + "})"), S_OK) << m_Errors;
        // Calling and merely asking for a function both look the name up, so both can run the
        // handler and are put through the same checks.
        for (auto call : {&XLuaContext::CallFunction, &XLuaContext::HasFunction}) {
            m_Errors.clear();
            EXPECT_TRUE(ZefFailed((m_Context.Get()->*call)("Missing"))) << c.Name;
            EXPECT_NE(m_Errors.find(c.Expected), std::string::npos) << c.Name << ": " << m_Errors;
        }
        // Starts as true to show that CallGlobal resets it when the look-up itself fails.
        bool found = true;
        EXPECT_TRUE(ZefFailed(m_Context->CallGlobal("Missing", &found)));
        EXPECT_FALSE(found);
        EXPECT_EQ(lua_gettop(m_Context->GetState()), 0);
        // Both are undone before the next case: the budget first, so that the script that removes
        // the handler has memory to run in.
        m_Context->SetMemoryBudget(XLuaContext::kDefaultMemoryBudget);
        ASSERT_EQ(Run("setmetatable(_G, nil)"), S_OK) << m_Errors;
    }
}

// A name kept in the state calls what the global of that name is at the time of the call; before
// the globals are sealed the look-up goes through their __index (protected), after it is a plain
// read. Errors of the call are reported as CallGlobal reports them.
TEST_F(LuaBindingTest, CallsByAKeptNameFollowTheGlobalsAndTheirSeal)
{
    // Made before any function exists. The reference stands for the name, not for a function, so
    // it stays valid when the global is defined or replaced later.
    const int tick = m_Context->MakeNameRef("Tick");
    const int missing = m_Context->MakeNameRef("Missing");
    ASSERT_GE(tick, 0);
    ASSERT_GE(missing, 0);
    ASSERT_EQ(Run("ticks = 0 misses = 0 function Tick() ticks = ticks + 1 end "
                  "setmetatable(_G, {__index = function(t, k) return function() misses = misses + 1 end end})"),
              S_OK)
        << m_Errors;
    bool found = false;
    // Tick is a real global, so the handler is not asked and misses stays at 0; the next call, for
    // the missing name, raises it to 1.
    EXPECT_EQ(m_Context->CallGlobalRef(tick, &found), S_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(m_Context->CallGlobalRef(missing, &found), S_OK); // the __index answers
    EXPECT_TRUE(found);
    EXPECT_EQ(Eval("misses"), "1");
    // The handler is removed before sealing. From then on a missing name is reported as not found.
    ASSERT_EQ(Run("setmetatable(_G, nil)"), S_OK);
    ASSERT_EQ(m_Context->SealGlobals(), S_OK);
    EXPECT_EQ(m_Context->CallGlobalRef(missing, &found), E_FAIL);
    EXPECT_FALSE(found);
    EXPECT_EQ(m_Context->CallGlobalRef(tick, &found), S_OK);
    EXPECT_EQ(Eval("ticks"), "2");
    // Redefined and broken: the call reaches the new function and its error is reported.
    ASSERT_EQ(Run("function Tick() error('tock') end"), S_OK);
    m_Errors.clear();
    EXPECT_EQ(m_Context->CallGlobalRef(tick, &found), E_FAIL);
    // Tells the two failures apart: the function was there and failed, whereas a missing one
    // leaves found false.
    EXPECT_TRUE(found);
    EXPECT_NE(m_Errors.find("tock"), std::string::npos) << m_Errors;
    EXPECT_EQ(lua_gettop(m_Context->GetState()), 0);
    // The value that stands for no reference is refused like a missing function, so a caller need
    // not test for it first.
    EXPECT_EQ(m_Context->CallGlobalRef(XLuaContext::kNoNameRef, &found), E_FAIL);
    m_Context->DropNameRef(tick);
    m_Context->DropNameRef(missing);
}

// Coroutines draw on the count of the call that runs them: making many cannot stretch it.
TEST_F(LuaBindingTest, CoroutinesShareTheCallsCount)
{
    m_Context->SetInstructionLimit(100000);
    // One coroutine runs 900 rounds, far below the limit, so a count of its own would never stop
    // it. Together they would make 90 million rounds, which the shared count must cut off.
    ASSERT_EQ(Run("function Many() for i = 1, 100000 do coroutine.wrap(function() for j = 1, 900 do end end)() end "
                  "done = true end"),
              S_OK);
    EXPECT_EQ(m_Context->CallFunction("Many"), E_FAIL);
    EXPECT_NE(m_Errors.find(XLuaContext::kTooLongText), std::string::npos) << m_Errors;
    // The last statement of Many was never reached.
    EXPECT_EQ(Eval("done"), "nil");
}

// pairs() over keys that are tables and container values follows the keys' addresses, which the
// context's arena makes the same in every process: every machine of a match walks them alike,
// and names them alike in tostring.
TEST_F(LuaBindingTest, IterationOrderIsTheSameInEveryProcess)
{
    // A third of the 300 keys are containers and the rest are tables, with the fixture's unit
    // added. The numbers are joined in the order pairs visits them, followed by the texts of a
    // table and a function, which contain addresses.
    const char* script = R"(
        local keys = {}
        for i = 1, 300 do
            local key = (i % 3 == 0) and ZefCreateInstance('ScriptWeapon') or {i}
            keys[key] = i
        end
        keys[unit] = 0
        local seen = {}
        for k, v in pairs(keys) do seen[#seen + 1] = v end
        order = table.concat(seen, ' ') .. ' ' .. tostring(keys) .. ' ' .. tostring(print)
    )";
    ASSERT_EQ(Run(script), S_OK) << m_Errors;
    const std::string order = Eval("order");
    // Set in the child processes started below: they print their order and return here, so they
    // start no children of their own.
    if (std::getenv("ZEF_PRINT_ITERATION_ORDER") != nullptr) {
        std::printf("ORDER:%s\n", order.c_str());
        return;
    }
    // Different keys in a different process would do: the same program, run twice more.
    std::string command = "ZEF_PRINT_ITERATION_ORDER=1 /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_filter=LuaBindingTest.IterationOrderIsTheSameInEveryProcess";
    for (int run = 0; run < 2; ++run) {
        // The command names this program by its process number, because /proc/self would mean the
        // shell that popen starts.
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(child, nullptr);
        std::string output;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, child) != nullptr)
            output += buffer;
        // Waits for the child to end. A status other than 0 means its run failed, and its output
        // is shown.
        EXPECT_EQ(pclose(child), 0) << output;
        size_t at = output.find("ORDER:");
        ASSERT_NE(at, std::string::npos) << output;
        // Takes what follows the six characters of ORDER: up to the end of that line, leaving out
        // the test framework's own output.
        EXPECT_EQ(output.substr(at + 6, output.find('\n', at) - at - 6), order) << "run " << run;
    }
}

TEST_F(LuaBindingTest, CatchingTheTimeLimitDoesNotKeepAScriptRunning)
{
    m_Context->SetInstructionLimit(100000);
    // pcall catches the error of the inner loop and the outer loop starts it again. The limit must
    // therefore keep firing, or the call would never return.
    ASSERT_EQ(Run("function Stubborn() while true do pcall(function() while true do end end) end end"), S_OK);
    m_Errors.clear();
    EXPECT_EQ(m_Context->CallFunction("Stubborn"), E_FAIL);
    EXPECT_NE(m_Errors.find("script ran for too long"), std::string::npos) << m_Errors;
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(LuaBindingTest, LongPatternsAreRefusedBeforeTheMatcherRecurses)
{
    // Each pattern item is one level of recursion in Lua's matcher: this one would overflow the stack.
    EXPECT_NE(Fails("string.find('b', string.rep('a*', 200000))").find("pattern too long"), std::string::npos);
    // The method form finds its function through the metatable of strings and not through the
    // global table, so the length check has to be in place there too.
    EXPECT_NE(Fails("local s = 'b'; s:match(string.rep('a*', 200000))").find("pattern too long"), std::string::npos);
    EXPECT_NE(Fails("string.gsub('b', string.rep('a*', 200000), '')").find("pattern too long"), std::string::npos);
    EXPECT_NE(Fails("string.gmatch('b', string.rep('a*', 200000))").find("pattern too long"), std::string::npos);
    // Patterns of ordinary length behave as before, results and all.
    EXPECT_EQ(Eval("select('#', string.find('hello', 'l+'))"), "2");
    EXPECT_EQ(Eval("('hello'):find('l+')"), "3");
    // The third argument starts the search at the b, which is why the result is 22 and not 1.
    EXPECT_EQ(Eval("('a1b22'):match('%a(%d+)', 3)"), "22");
    EXPECT_EQ(Eval("(string.gsub('abc', '%w', function(c) return c:upper() end))"), "ABC");
    EXPECT_EQ(Eval("select(2, string.gsub('abc', '%w', '%0%0'))"), "3");
    ASSERT_EQ(Run("parts = {} for w in string.gmatch('one two', '%a+') do parts[#parts + 1] = w end"), S_OK);
    EXPECT_EQ(Eval("table.concat(parts, ',')"), "one,two");
}

TEST_F(LuaBindingTest, AFailingFinaliserDuringTheTimedCollectionIsReported)
{
    // Scripts cannot make such a value any more; the engine side still must not end the program.
    lua_State* L = m_Context->GetState();
    // Eight bytes of plain userdata stand in for an engine value whose finaliser fails.
    lua_newuserdata(L, 8);
    lua_newtable(L);
    // Leaves the compiled function on the stack without running it. The next call stores it as the
    // finaliser, and the final pop drops the last reference to the userdata.
    ASSERT_EQ(luaL_loadstring(L, "error('finaliser failed')"), 0);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    m_Errors.clear();
    // The finaliser runs inside this call, outside any script, so its error needs a protected call
    // around it or Lua would end the process.
    m_Context->CollectGarbage();
    EXPECT_NE(m_Errors.find("finaliser failed"), std::string::npos) << m_Errors;
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(LuaBindingTest, LibrariesOpenWhatTheyName)
{
    // A library that cannot be opened gives null, and the context goes on working, as the next
    // lines show.
    EXPECT_EQ(m_Context->AddLibrary(XLuaZefLibrary::kClassGuid), nullptr); // not implemented
    // Tools may add io; the script service never does.
    EXPECT_NE(m_Context->AddLibrary(XLuaIoLibrary::kClassGuid), nullptr);
    EXPECT_EQ(Eval("type(io.write)"), "function");
}

TEST_F(LuaBindingTest, FilesRunThroughAStorageAndPathsStayInside)
{
    char folder[] = "/tmp/zef_lua_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string root = std::string(folder) + "/";
    {
        std::ofstream(root + "level.lua") << "fromFile = 41 + 1\n";
    }
    ZefPtr<XFileStorage> storage(XFileStorage::Create(root.c_str()));
    EXPECT_EQ(m_Context->ExecuteFile("level.lua", storage.Get()), S_OK) << m_Errors;
    EXPECT_EQ(Eval("fromFile"), "42");
    // Paths that climb out of the folder or start at the root are refused as bad arguments, a
    // different result from the E_FAIL of a script that fails.
    EXPECT_EQ(m_Context->ExecuteFile("../level.lua", storage.Get()), E_INVALIDARG);
    EXPECT_EQ(m_Context->ExecuteFile("/etc/passwd", storage.Get()), E_INVALIDARG);
    // The file goes first, because rmdir removes only an empty folder.
    std::remove((root + "level.lua").c_str());
    rmdir(folder);
}

} // namespace
