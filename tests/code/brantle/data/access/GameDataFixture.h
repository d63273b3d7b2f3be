#pragma once
// A fresh data resource manager per test, and the records of a match under their data names.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/text/XString.h"

#include <gtest/gtest.h>

#include <cstdio>

class GameDataFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kMatchSection = 14;

    void SetUp() override
    {
        m_Manager = ZefGetDataResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        EXPECT_EQ(m_Manager->Reset(), S_OK);
    }
    void TearDown() override
    {
        ZNReleaseGameDataHandles();
        EXPECT_EQ(m_Manager->Reset(), S_OK);
    }

    // A new record of the class under the name, in the match section.
    template <class Record> Record* AddRecord(const char* name)
    {
        ZefPtr<Record> record = NewRecord<Record>();
        EXPECT_EQ(m_Manager->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kMatchSection, 0),
                  S_OK);
        return record.Get();
    }
    template <class Record> void AddRecords(const char* form, int count)
    {
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof(name), form, i);
            AddRecord<Record>(name);
        }
    }
    // The records of a whole match, then the caches filled.
    void AddMatch();

    XDataResourceManager* m_Manager = nullptr;
};
