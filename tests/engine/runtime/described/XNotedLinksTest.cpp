/*
 * Checks whether the links noted while records are read let the root reach every object. Start
 * sizes the notes for a table, BeginRecord opens a record, and each Note after it adds a link from
 * that record to another entry. RootReachesAll then follows the links from the root and compares
 * them with the object table, in which a null entry needs no way to it and passes none on. Start
 * has to come before the notes of each table, as it drops the earlier ones.
 */
#include "engine/runtime/described/XNotedLinks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Stand-ins for a reader's table: only whether an entry is null matters here.
ZefObjectBase* const kObject = reinterpret_cast<ZefObjectBase*>(uintptr_t(0x1000));

struct Case
{
    const char* Name;
    size_t Count;                                                    // table entries, 0 the null reference
    std::vector<size_t> Null;                                        // entries that made no object
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> Records; // begun in this order
    uint32_t Root;
    bool ReachesAll;
};

TEST(XNotedLinks, TheRootReachesEveryObjectOnlyThroughNotedLinks)
{
    // In "an object nothing links to", records 1 and 3 both note 2, so root 1 reaches 2 but not 3,
    // and the answer is false.
    const Case cases[] = {
        {"a chain", 4, {}, {{1, {2}}, {2, {3}}, {3, {}}}, 1, true},
        {"links back to earlier records", 4, {}, {{1, {}}, {2, {1}}, {3, {2}}}, 3, true},
        {"a cycle through the root", 3, {}, {{1, {2}}, {2, {1}}}, 1, true},
        {"an object nothing links to", 4, {}, {{1, {2}}, {2, {}}, {3, {2}}}, 1, false},
        {"a pair only holding each other", 4, {}, {{1, {}}, {2, {3}}, {3, {2}}}, 1, false},
        {"a record never begun has no links", 4, {}, {{1, {2}}, {3, {}}}, 1, false},
        {"an entry that made no object needs no way", 4, {3}, {{1, {2}}, {2, {}}}, 1, true},
        {"a link to an entry that made no object leads nowhere", 4, {2}, {{1, {2}}, {3, {}}}, 1, false},
        {"notes beyond the table are passed over", 3, {}, {{1, {7, 2}}, {2, {99}}}, 1, true},
        {"no root", 2, {}, {{1, {}}}, 0, false},
        {"a root beyond the table", 2, {}, {{1, {}}}, 5, false},
        {"a root that made no object", 3, {1}, {{1, {2}}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<ZefObjectBase*> objects(c.Count, kObject);
        // Entry 0 is the null reference, so it holds no object in any case.
        objects[0] = nullptr;
        for (size_t i : c.Null)
            objects[i] = nullptr;
        XNotedLinks links;
        links.Start(c.Count);
        for (const auto& [record, targets] : c.Records) {
            links.BeginRecord(record);
            for (uint32_t target : targets)
                links.Note(target);
        }
        EXPECT_EQ(links.RootReachesAll(c.Root, objects), c.ReachesAll);
    }
}

TEST(XNotedLinks, StartForgetsTheNotesOfTheFileBefore)
{
    std::vector<ZefObjectBase*> objects{nullptr, kObject, kObject};
    XNotedLinks links;
    links.Start(3);
    links.BeginRecord(1);
    links.Note(2);
    ASSERT_TRUE(links.RootReachesAll(1, objects));
    links.Start(3);
    // Record 1 begins again without a link. Had its old link to 2 survived, root 1 would still
    // reach both objects.
    links.BeginRecord(1);
    links.BeginRecord(2);
    links.Note(1);
    EXPECT_FALSE(links.RootReachesAll(1, objects));
    EXPECT_TRUE(links.RootReachesAll(2, objects));
    // A table of another size is not the one noted.
    objects.push_back(kObject);
    EXPECT_FALSE(links.RootReachesAll(2, objects));
}

} // namespace
