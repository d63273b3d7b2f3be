// Named data values: typed getters that refuse another kind and leave the variable alone, the
// failure text of a missing string, setters that run hooks only on a change, iteration that
// passes over empty records, and bounded formatting.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/ErrorReportCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/TeamDataContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Exercises the named-value functions against one value of each of six kinds, which SetUp puts
// into section 6 before each test. Reads go through the typed getters, the value-or-fallback
// readers and the iterator; writes go through the setters and adds, and are then checked by
// reading again. Output variables are often preset to a value such as 99, so that a failed call
// which wrote to them would show. The number of values added here matters as well, because the
// iteration test counts them.
class DataValuesTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        ASSERT_EQ(m_Manager->AddResource(XString("Test.Int"), int32_t(-5), 6, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Test.Uint"), uint32_t(7), 6, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Test.Float"), 2.5f, 6, 0), S_OK);
        const float vector[3] = {1.0f, 2.0f, 3.0f};
        ASSERT_EQ(m_Manager->AddResource(XString("Test.Vector"), vector, 6, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Test.String"), "Hello", 6, 0), S_OK);
        const Color4ub colour = {1, 2, 3, 4};
        ASSERT_EQ(m_Manager->AddResource(XString("Test.Colour"), &colour, 6, 0), S_OK);
    }
};

// The context carries the address of the caller's counter, so that int must live as long as the
// hook can run.
int32_t CountRuns(XDataResource*, uintptr_t context)
{
    ++*reinterpret_cast<int*>(context);
    return 0;
}

TEST_F(DataValuesTest, GettersReadTheirOwnKind)
{
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    XVector3 v = {};
    const char* text = nullptr;
    Color4ub c = {};
    DataResourceKind kind = kDRK_Undefined;
    EXPECT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    EXPECT_EQ(i, -5);
    // The Bool getter reads the unsigned kind and hands back the stored number whole: 7 stays 7
    // and is not reduced to 1.
    EXPECT_EQ(ZNGetDataBool("Test.Uint", &u), S_OK);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(ZNGetDataFloat("Test.Float", &f), S_OK);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(ZNGetDataVector("Test.Vector", &v), S_OK);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(ZNGetDataString("Test.String", &text), S_OK);
    EXPECT_STREQ(text, "Hello");
    EXPECT_EQ(ZNGetDataColour("Test.Colour", &c), S_OK);
    EXPECT_EQ(c.a, 4);
    EXPECT_EQ(ZNGetDataType("Test.Vector", &kind), S_OK);
    EXPECT_EQ(kind, kDRK_Vector);
}

TEST_F(DataValuesTest, GetterOfAnotherKindFailsAndLeavesTheVariable)
{
    int32_t i = 99;
    // Signed and unsigned integers count as different kinds, although 7 would fit in either.
    EXPECT_EQ(ZNGetDataInt("Test.Uint", &i), E_FAIL);
    EXPECT_EQ(i, 99);
    uint32_t u = 99;
    EXPECT_EQ(ZNGetDataBool("Test.Int", &u), E_FAIL);
    EXPECT_EQ(u, 99u);
    float f = 9.0f;
    EXPECT_EQ(ZNGetDataFloat("Test.Missing", &f), E_FAIL);
    EXPECT_EQ(f, 9.0f);
    XContainer* record = nullptr;
    EXPECT_EQ(ZNGetDataContainer("Test.String", &record), E_FAIL);
    DataResourceKind kind = kDRK_Int32;
    EXPECT_EQ(ZNGetDataType("Test.Missing", &kind), E_FAIL);
    // Unlike the value getters, the type getter does write on failure: the preset kDRK_Int32 is
    // replaced by kDRK_Undefined.
    EXPECT_EQ(kind, kDRK_Undefined);
    EXPECT_EQ(ZNGetDataInt(nullptr, &i), E_FAIL);
}

// The value-or-fallback readers answer their own kind's value and the fallback for anything else;
// a stored value that is not a number is the value, not the fallback.
TEST_F(DataValuesTest, ValueOrFallbackReadersTakeOnlyTheirOwnKind)
{
    // NaN is a legal float of the right kind, so the reader must not take it for a missing value.
    ASSERT_EQ(m_Manager->AddResource(XString("Test.NaN"), std::numeric_limits<float>::quiet_NaN(), 6, 0), S_OK);
    struct Case
    {
        const char* name;
        int32_t asInt;
        uint32_t asUint;
        float asFloat;
    };
    // The fallbacks passed below are 10, 11 and 1.5, and each row differs from them only in the
    // column of its own kind. "Test.Uint" gives 10 as an int, 7 as a uint and 1.5 as a float. The
    // missing and the null name give all three fallbacks.
    const Case cases[] = {
        {"Test.Int", -5, 11u, 1.5f},    {"Test.Uint", 10, 7u, 1.5f},     {"Test.Float", 10, 11u, 2.5f},
        {"Test.String", 10, 11u, 1.5f}, {"Test.Missing", 10, 11u, 1.5f}, {nullptr, 10, 11u, 1.5f},
    };
    for (const Case& c : cases) {
        // The trace text must not be built from the null name of the last row.
        SCOPED_TRACE(c.name != nullptr ? c.name : "(no name)");
        EXPECT_EQ(ZNDataIntOr(c.name, 10), c.asInt);
        EXPECT_EQ(ZNDataUintOr(c.name, 11u), c.asUint);
        EXPECT_EQ(ZNDataFloatOr(c.name, 1.5f), c.asFloat);
    }
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(ZNDataFloatOr("Test.NaN", 1.5f)));
}

TEST_F(DataValuesTest, MissingStringGivesTheFailureText)
{
    // The call fails and still sets the pointer, so a caller that ignores the result has a text to
    // show which names the missing value.
    const char* text = nullptr;
    EXPECT_TRUE(ZefFailed(ZNGetDataString("Hud.Title", &text)));
    EXPECT_STREQ(text, "ERROR: <Hud.Title> missing");
}

TEST_F(DataValuesTest, FailureTextOfALongNameIsCutToItsBuffer)
{
    std::string name(300, 'n');
    const char* text = nullptr;
    EXPECT_TRUE(ZefFailed(ZNGetDataString(name.c_str(), &text)));
    ASSERT_NE(text, nullptr);
    // The text takes 80 bytes with its terminator. "ERROR: <" uses 8 of the 79 characters, which
    // leaves 71 for the name and none for the closing "> missing".
    EXPECT_EQ(std::strlen(text), 79u);
    EXPECT_EQ(std::string(text), "ERROR: <" + std::string(71, 'n'));
}

TEST_F(DataValuesTest, SettersRunHooksOnlyWhenTheValueChanges)
{
    int runs = 0;
    // Declared after runs, so the hook pointer is destroyed first and the counter's address
    // outlives it.
    ZefPtr<DataUpdateHook> hook;
    ASSERT_EQ(ZNRegisterDataUpdateHook("Test.Int", &CountRuns, reinterpret_cast<uintptr_t>(&runs), &hook), S_OK);
    // Setting the value already held succeeds but does not count as a change.
    EXPECT_EQ(ZNSetDataInt("Test.Int", -5), S_OK);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(ZNSetDataInt("Test.Int", 12), S_OK);
    EXPECT_EQ(runs, 1);
    int32_t i = 0;
    EXPECT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    EXPECT_EQ(i, 12);
}

TEST_F(DataValuesTest, SettersStoreEachKind)
{
    EXPECT_EQ(ZNSetDataFloat("Test.Float", 0.75f), S_OK);
    EXPECT_EQ(ZNSetDataString("Test.String", "World"), S_OK);
    EXPECT_EQ(ZNSetDataVector("Test.Vector", XVector3{4.0f, 5.0f, 6.0f}), S_OK);
    EXPECT_EQ(ZNSetDataColour("Test.Colour", Color4ub{9, 8, 7, 6}), S_OK);
    float f = 0;
    const char* text = nullptr;
    XVector3 v = {};
    Color4ub c = {};
    EXPECT_EQ(ZNGetDataFloat("Test.Float", &f), S_OK);
    EXPECT_EQ(ZNGetDataString("Test.String", &text), S_OK);
    EXPECT_EQ(ZNGetDataVector("Test.Vector", &v), S_OK);
    EXPECT_EQ(ZNGetDataColour("Test.Colour", &c), S_OK);
    EXPECT_EQ(f, 0.75f);
    EXPECT_STREQ(text, "World");
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(c.r, 9);
}

// A value the resource refuses is a failure, not a success that changed nothing; a name too
// long for a string finds nothing, never the value looked up just before it.
TEST_F(DataValuesTest, RefusedValuesAndOverlongNamesFail)
{
    ErrorReportCapture errors;
    // One character more than a string may hold. The setter has to report the refusal, and the old
    // text must survive it.
    const std::string longText(size_t(XString::kMaxLength) + 1, 'x');
    EXPECT_EQ(ZNSetDataString("Test.String", longText.c_str()), E_FAIL);
    const char* text = nullptr;
    EXPECT_EQ(ZNGetDataString("Test.String", &text), S_OK);
    EXPECT_STREQ(text, "Hello");
    int32_t i = 0;
    // This successful lookup comes first on purpose: if the failed conversion of the next name
    // left the former one in place, the getter would answer -5 and S_OK.
    EXPECT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    // The name starts with "Test.Int", so a name cut short or matched by its beginning could also
    // hit the real value.
    const std::string longName = "Test.Int" + std::string(size_t(XString::kMaxLength), 'y');
    i = 99;
    EXPECT_EQ(ZNGetDataInt(longName.c_str(), &i), E_FAIL);
    EXPECT_EQ(i, 99);
    EXPECT_EQ(ZNSetDataInt(longName.c_str(), 3), E_FAIL);
    EXPECT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    EXPECT_EQ(i, -5);
    EXPECT_GE(errors.Count(), 1);
}

// A value of another kind is not stored, and the setter says so.
TEST_F(DataValuesTest, SetterOfAnotherKindFailsAndStoresNothing)
{
    // No conversion takes place between kinds, not even from an int to a float that could hold it
    // exactly.
    EXPECT_EQ(ZNSetDataInt("Test.Float", 3), E_FAIL);
    EXPECT_EQ(ZNSetDataFloat("Test.Int", 1.0f), E_FAIL);
    EXPECT_EQ(ZNSetDataString("Test.Int", "text"), E_FAIL);
    EXPECT_EQ(ZNSetDataVector("Test.String", XVector3{4.0f, 5.0f, 6.0f}), E_FAIL);
    EXPECT_EQ(ZNSetDataColour("Test.Vector", Color4ub{9, 8, 7, 6}), E_FAIL);
    int32_t i = 0;
    float f = 0;
    const char* text = nullptr;
    XVector3 v = {};
    EXPECT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    EXPECT_EQ(ZNGetDataFloat("Test.Float", &f), S_OK);
    EXPECT_EQ(ZNGetDataString("Test.String", &text), S_OK);
    EXPECT_EQ(ZNGetDataVector("Test.Vector", &v), S_OK);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(f, 2.5f);
    EXPECT_STREQ(text, "Hello");
    EXPECT_EQ(v.x, 1.0f);
}

// No value's name is longer than a text may be: such a name finds nothing and changes nothing,
// and never stands for the name looked up before it.
TEST_F(DataValuesTest, ANameLongerThanAnyValueNameFindsNothing)
{
    int32_t i = 0;
    ASSERT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    const std::string tooLong(size_t(XString::kMaxLength) + 1, 'n');
    KernelLogCapture log;
    EXPECT_EQ(ZNSetDataInt(tooLong.c_str(), 77), E_FAIL);
    EXPECT_EQ(ZNGetDataInt(tooLong.c_str(), &i), E_FAIL);
    // The overwrite flag does not help here: the name is refused before there is any question of
    // an existing value.
    EXPECT_EQ(ZNAddDataInt(tooLong.c_str(), 1, 6, kADR_Overwrite), E_FAIL);
    ZefPtr<XDataResource> resource;
    EXPECT_EQ(ZNGetDataResource(tooLong.c_str(), &resource), E_FAIL);
    EXPECT_EQ(resource.Get(), nullptr);
    i = 0;
    EXPECT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    EXPECT_EQ(i, -5);
    EXPECT_NE(log.m_Text.find("data name longer than"), std::string::npos) << log.m_Text;
    // The longest name a value may have still works.
    const std::string longest(size_t(XString::kMaxLength), 'n');
    EXPECT_EQ(ZNAddDataInt(longest.c_str(), 8, 6, 0), S_OK);
    EXPECT_EQ(ZNGetDataInt(longest.c_str(), &i), S_OK);
    EXPECT_EQ(i, 8);
}

TEST_F(DataValuesTest, SetterOfAMissingNameFailsAndAddsNothing)
{
    // Taken before the setters, so a setter that created the missing value would raise the count.
    uint32_t count = ZNGetDataResourceCount();
    EXPECT_EQ(ZNSetDataInt("Test.Missing", 1), E_FAIL);
    EXPECT_EQ(ZNSetDataString("Test.Missing", "x"), E_FAIL);
    EXPECT_EQ(ZNGetDataResourceCount(), count);
    ZefPtr<XDataResource> resource;
    // The failed lookup also leaves the smart pointer empty, so a caller can test either the
    // result or the pointer.
    EXPECT_EQ(ZNGetDataResource("Test.Missing", &resource), E_FAIL);
    EXPECT_EQ(resource.Get(), nullptr);
}

TEST_F(DataValuesTest, AddsIntAndStringValues)
{
    EXPECT_EQ(ZNAddDataInt("Test.Added", 3, 18, 0), S_OK);
    EXPECT_EQ(ZNAddDataInt("Test.Added", 4, 18, 0), E_FAIL); // exists: needs the overwrite flag
    EXPECT_EQ(ZNAddDataInt("Test.Added", 4, 18, kADR_Overwrite), S_OK);
    EXPECT_EQ(ZNAddDataResource("Heightmap.BaseTexture", "Grass", 18, 1), S_OK);
    int32_t i = 0;
    const char* text = nullptr;
    EXPECT_EQ(ZNGetDataInt("Test.Added", &i), S_OK);
    EXPECT_EQ(ZNGetDataString("Heightmap.BaseTexture", &text), S_OK);
    EXPECT_EQ(i, 4);
    EXPECT_STREQ(text, "Grass");
    // Names given to an add stay the values' own, whatever is looked up afterwards.
    EXPECT_EQ(ZNGetDataInt("Test.Int", &i), S_OK);
    ZefPtr<XDataResource> added;
    ASSERT_EQ(ZNGetDataResource("Test.Added", &added), S_OK);
    EXPECT_STREQ(added->GetName(), "Test.Added");
}

TEST_F(DataValuesTest, IterationPassesOverEmptyRecords)
{
    ASSERT_EQ(m_Manager->AddResource(XString("Test.Empty"), static_cast<XContainer*>(nullptr), 6, 0), S_OK);
    AddRecord<TeamDataContainer>("Test.Team");
    std::vector<std::string> names;
    // Iteration starts from 0, and each call moves the iterator on. The caller only keeps it
    // between calls.
    uint32_t iterator = 0;
    ZefPtr<XDataResource> resource;
    while (ZNGetNextDataResource(&iterator, &resource))
        names.push_back(resource->GetName());
    // Six values from SetUp and "Test.Team" make seven. "Test.Empty" is in the table but holds no
    // record, so it is passed over and does not end the loop.
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(std::find(names.begin(), names.end(), "Test.Empty"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Test.Team"), names.end());
    // The call that returns false also clears the pointer, so the last value is not kept alive by
    // it.
    EXPECT_EQ(resource.Get(), nullptr);
}

TEST(ZNFormatString, FormatsIntoTheBufferAndCutsToItsSize)
{
    char buffer[16];
    EXPECT_EQ(ZNFormatString(buffer, sizeof(buffer), "Inventory%d.WeaponDelays", 2), buffer);
    // Sixteen bytes hold 15 characters and the terminator: "Inventory2." takes 11, which leaves
    // room for "Weap".
    EXPECT_STREQ(buffer, "Inventory2.Weap");
    char small[32];
    // "%.2d" pads to two digits, so 7 becomes "07", the form used in the record names.
    EXPECT_STREQ(ZNFormatString(small, sizeof(small), "Grib.Data%.2d", 7), "Grib.Data07");
}

} // namespace
