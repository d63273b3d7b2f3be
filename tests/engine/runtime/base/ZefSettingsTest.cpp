/*
 * Looks settings up by name and checks the status, the value and what happens to the caller's
 * variable. Numeric lookups return a status and write through a pointer, so a caller can load its
 * default first and keep it when the name is absent. Text lookups return the string itself, or
 * null. The last test covers the main window pointer, which is global state that has to be null
 * before the test and is null again after it.
 */
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/system/ZefMainWindow.h"

#include <gtest/gtest.h>

struct SettingCase
{
    const char* name;
    uint32_t expected;
};

TEST(ZefSettings, CompiledValuesAreFoundWithoutRegardToCase)
{
    const SettingCase cases[] = {
        {"Core.MaxTasks", 800},
        {"core.maxtasks", 800},
        {"CORE.MAXLOGICTASKS", 192},
        {"Core.MaxServiceTasks", 80},
        {"Core.MessageBufferSize", 32768},
        {"MRS.MaxMessages", 1200},
        {"MRS.MaxInterests", 4096},
        {"DRM.MaxInstances", 8000},
        {"DRM.MaxHooks", 512},
        {"GRM.MaxBitmaps", 700},
        {"GRM.MaxMeshes", 550},
        {"GRM.MaxCustom", 100},
        {"GRM.MaxSpriteSets", 250},
        {"GRM.MaxText", 500},
        {"GRM.MaxNulls", 400},
        {"ZEF.LogFile", 1},
        {"zef.eventlog.buffersize", 1000000},
        {"ZEF.EventLog.UseHighMemory", 1},
        {"ZEF.EventLog.Pipe.MaxSendInterval", 10000},
        {"ZEF.EventLog.Pipe.MaxPacketSize", 1000},
        {"ZEF.EventLog.Pipe.BufferSize", 100000},
        {"ZEF.ZefClass.StacktraceTag", 0},
        {"ZEF.ExportClasses", 0},
    };
    for (const SettingCase& c : cases) {
        // 12345 is none of the expected values, so a lookup that reports success without writing
        // is caught.
        uint32_t value = 12345;
        EXPECT_EQ(ZefGetSetting(c.name, &value), S_OK) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST(ZefSettings, CallerDefaultStaysOnlyWhenTheNameIsAbsent)
{
    // Names must match in full: one letter short, one letter too many, or the bare prefix of
    // existing names all count as absent.
    const char* absent[] = {"Core.MaxTask", "Core.MaxTasksX", "", "ZEF"};
    for (const char* name : absent) {
        uint32_t value = 77;
        EXPECT_EQ(ZefGetSetting(name, &value), E_FAIL) << name;
        EXPECT_EQ(value, 77u) << name;
    }
    uint32_t zero = 77;
    EXPECT_EQ(ZefGetSetting("ZEF.ZefClass.InstanceIdTag", &zero), S_OK);
    EXPECT_EQ(zero, 0u) << "a present zero overrides the default";
}

TEST(ZefSettings, NullArgumentsAreRefused)
{
    uint32_t value = 5;
    EXPECT_EQ(ZefGetSetting(nullptr, &value), E_POINTER);
    EXPECT_EQ(ZefGetSetting("Core.MaxTasks", nullptr), E_POINTER);
    EXPECT_EQ(value, 5u);
}

TEST(ZefSettings, TextValuesNameTheDebugServerAddresses)
{
    EXPECT_STREQ(ZefGetSettingText("zef.http.address"), "127.0.0.1");
    EXPECT_STREQ(ZefGetSettingText("ZEF.Telnet.Address"), "127.0.0.1");
    EXPECT_EQ(ZefGetSettingText("No.Such.Name"), nullptr);
    EXPECT_EQ(ZefGetSettingText(nullptr), nullptr);
}

TEST(ZefSettings, TableEndsWithANullName)
{
    int rows = 0;
    // The table carries no length, so walkers depend on the null Name to stop. The 29 leaves that
    // end row out and has to change whenever a setting is added or removed.
    for (const ZefSettingEntry* e = ZefGetSettingsTable(); e->Name; ++e)
        ++rows;
    EXPECT_EQ(rows, 29);
}

TEST(ZefMainWindow, RecordedAndCleared)
{
    EXPECT_EQ(ZefGetMainWindow(), nullptr);
    // Any address will do here. It belongs to a local, so it must be cleared before the test
    // returns.
    int window = 0;
    ZefSetMainWindow(&window);
    EXPECT_EQ(ZefGetMainWindow(), &window);
    ZefSetMainWindow(nullptr);
    EXPECT_EQ(ZefGetMainWindow(), nullptr);
}
