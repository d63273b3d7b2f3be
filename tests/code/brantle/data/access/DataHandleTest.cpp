// A data value handle answers what the named readers answer, and follows its value through the
// table's changes: a value set anew, deleted, added back of another kind, a bank cleared and the
// table reset, none of which it may miss or outlive.
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/dataresources/DataResourceTableGeneration.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class DataHandleTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        ASSERT_EQ(m_Manager->AddResource(XString("Handle.Int"), int32_t(-5), 6, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Handle.Uint"), uint32_t(7), 6, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Handle.Float"), 2.5f, 6, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Handle.Infinite"), std::numeric_limits<float>::infinity(), 6, 0),
                  S_OK);
    }
};

// Every reader of every name answers as the named reader does, right kind, wrong kind or none.
TEST_F(DataHandleTest, ReadsAsTheNamedReaders)
{
    for (const char* name : {"Handle.Int", "Handle.Uint", "Handle.Float", "Handle.Infinite", "Handle.Missing"}) {
        SCOPED_TRACE(name);
        ZNDataHandle handle(name);
        EXPECT_EQ(handle.IntOr(11), ZNDataIntOr(name, 11));
        EXPECT_EQ(handle.UintOr(12u), ZNDataUintOr(name, 12u));
        EXPECT_EQ(handle.FloatOr(13.0f), ZNDataFloatOr(name, 13.0f));
        EXPECT_EQ(handle.FiniteFloatOr(14.0f), ZNDataFiniteFloatOr(name, 14.0f));
        int32_t i = 99, namedI = 99;
        EXPECT_EQ(handle.GetInt(&i), ZNGetDataInt(name, &namedI));
        EXPECT_EQ(i, namedI);
        uint32_t u = 98, namedU = 98;
        EXPECT_EQ(handle.GetBool(&u), ZNGetDataBool(name, &namedU));
        EXPECT_EQ(u, namedU);
        float f = 97.0f, namedF = 97.0f;
        EXPECT_EQ(handle.GetFloat(&f), ZNGetDataFloat(name, &namedF));
        EXPECT_EQ(f, namedF);
    }
    ZNDataHandle none(nullptr);
    EXPECT_EQ(none.IntOr(3), 3);
}

TEST_F(DataHandleTest, FollowsItsValueThroughTheTablesChanges)
{
    ZNDataHandle handle("Handle.Int");
    EXPECT_EQ(handle.IntOr(0), -5);
    // A new value in the same resource.
    ASSERT_EQ(ZNSetDataInt("Handle.Int", 42), S_OK);
    EXPECT_EQ(handle.IntOr(0), 42);
    // Deleted: the handle holds no reference, so the delete goes through and it reads nothing.
    ASSERT_EQ(m_Manager->DeleteResource(XString("Handle.Int")), S_OK);
    EXPECT_EQ(handle.IntOr(-1), -1);
    // Added back as another kind: read as that kind only.
    ASSERT_EQ(m_Manager->AddResource(XString("Handle.Int"), 6.5f, 6, 0), S_OK);
    EXPECT_EQ(handle.IntOr(-1), -1);
    EXPECT_EQ(handle.FloatOr(0.0f), 6.5f);
    // Its bank cleared, then the table reset.
    ASSERT_EQ(m_Manager->ClearBank(6), S_OK);
    EXPECT_EQ(handle.FloatOr(-2.0f), -2.0f);
    ASSERT_EQ(m_Manager->AddResource(XString("Handle.Int"), int32_t(8), 6, 0), S_OK);
    EXPECT_EQ(handle.IntOr(0), 8);
    ASSERT_EQ(m_Manager->Reset(), S_OK);
    EXPECT_EQ(handle.IntOr(-3), -3);
}

TEST_F(DataHandleTest, AMissingNameIsFoundOnceItIsAdded)
{
    ZNDataHandle handle("Handle.Later");
    EXPECT_EQ(handle.UintOr(1u), 1u);
    ASSERT_EQ(m_Manager->AddResource(XString("Handle.Later"), uint32_t(9), 6, 0), S_OK);
    EXPECT_EQ(handle.UintOr(1u), 9u);
}

TEST_F(DataHandleTest, TheTableGenerationMovesOnEveryChangeOfPlaceOnly)
{
    const uint32_t before = ZefDataResourceTableGeneration();
    EXPECT_NE(before, 0u);
    ASSERT_EQ(ZNSetDataInt("Handle.Int", 1), S_OK);
    EXPECT_EQ(ZefDataResourceTableGeneration(), before); // a value changes in place
    ASSERT_EQ(m_Manager->AddResource(XString("Handle.New"), int32_t(2), 6, 0), S_OK);
    const uint32_t added = ZefDataResourceTableGeneration();
    EXPECT_NE(added, before);
    ASSERT_EQ(m_Manager->RenameResource(XString("Handle.New"), XString("Handle.Renamed")), S_OK);
    EXPECT_NE(ZefDataResourceTableGeneration(), added);
}

} // namespace
