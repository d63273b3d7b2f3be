// The game's switches: values decoded as numbers, "TIME" or nothing; options set and cleared;
// names stored or refused with their messages; unknown names reported unless the engine knows
// them. And the command line split into arguments as the game's run function splits it.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/devtools/NetworkDebugService.h"
#include "code/brantle/flow/AppDataService.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefCommandLine.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefUserFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AppSwitchValue, NumbersTimeAndEverythingElse)
{
    struct Case
    {
        const char* Value;
        int32_t Integer;
        float Real;
        bool HasReal;
    };
    const Case cases[] = {
        {"42", 42, 42.0f, true},
        {"-7", -7, -7.0f, true},
        {"0.75", 0, 0.75f, true},
        {"12abc", 12, 12.0f, true},
        {"-", 0, 0.0f, false},
        {"3000000000", int32_t(3000000000u), 3.0e9f, true}, // an unsigned seed keeps its bits
        {"99999999999999999999999", -1, 1.0e23f, true},     // beyond 64 bits: the largest, cut to 32
        {"-inf", 0, 0.0f, false},                           // no infinite values
        {"1e99", 1, 0.0f, false},                           // too large a real is 0
        {"abc", 0, 0.0f, false},
        {"time", 0, 0.0f, false},
        {"", 0, 0.0f, false},
        {" 5", 0, 0.0f, false}, // a value must start with the number
    };
    for (const Case& c : cases) {
        const ZNSwitchValue v = ZNDecodeSwitchValue(c.Value);
        EXPECT_EQ(v.Integer, c.Integer) << c.Value;
        EXPECT_EQ(v.Real, c.Real) << c.Value;
        EXPECT_EQ(v.HasReal, c.HasReal) << c.Value;
    }
    const ZNSwitchValue none = ZNDecodeSwitchValue(nullptr);
    EXPECT_EQ(none.Integer, 0);

    PlatCalendarTime before{}, after{};
    ASSERT_TRUE(PlatLocalCalendarTime(&before));
    const ZNSwitchValue time = ZNDecodeSwitchValue("TIME");
    ASSERT_TRUE(PlatLocalCalendarTime(&after));
    const int32_t low = before.Hour * 3600 + before.Minute * 60 + before.Second;
    const int32_t high = after.Hour * 3600 + after.Minute * 60 + after.Second;
    if (high >= low) { // not across midnight
        EXPECT_GE(time.Integer, low);
        EXPECT_LE(time.Integer, high);
    }
    EXPECT_EQ(time.Real, float(time.Integer));
}

class AppSwitchesTest : public FlowTest
{
protected:
    bool Take(const char* name, const char* value = nullptr) { return AppDataService::HandleOption(name, value); }
};

TEST_F(AppSwitchesTest, OptionSwitchesSetAndClearTheirOption)
{
    struct Case
    {
        const char* Name;
        bool AppData::*Option;
        bool Expected;
    };
    const Case cases[] = {
        {"/INVERTMOUSEFP", &AppData::InvertMouseFirstPerson, true},
        {"/INVERTMOUSETP", &AppData::InvertMouseThirdPerson, true},
        {"/MANUALCAMERA", &AppData::ManualCamera, true},
        {"/BUNDLE", &AppData::Bundles, true},
        {"/QUITAFTERBUILD", &AppData::QuitAfterBuild, true},
        {"/ALLOWSCREENSHOTS", &AppData::AllowScreenshots, true},
        {"/SHOWOVERLAY", &AppData::ShowOverlay, true},
        {"/SHOWNETBANDWIDTH", &AppData::ShowNetBandwidth, true},
        {"/TELNET", &AppData::Telnet, true},
        {"/NOLOGOMOVIE", &AppData::LogoMovie, false},
        {"/NOMOVIES", &AppData::Movies, false},
        {"/KEY", &AppData::OnScreenKeyboard, true},
        {"/DEBUGUPDATE", &AppData::DebugUpdate, true},
        {"/NOHUD", &AppData::ShowHud, false},
        {"/BUILDPS2SOUND", &AppData::BuildSound, true},
        {"/JUMP2", &AppData::Jump2, true},
        {"/CLIFFSTOP", &AppData::CliffStop, true},
        {"/SHOWDEBUGINFO", &AppData::ShowDebugInfo, true},
        {"/CACHEDATA", &AppData::CacheData, true},
        {"/AIMINGRINGS", &AppData::AimingRings, true},
        {"/ZIP", &AppData::Zip, true},
        {"/NOMUSIC", &AppData::Music, false},
        {"/NOCAMERALOAD", &AppData::CameraLoad, false},
        {"/SHUTUP", &AppData::Voices, false},
        {"/NEW_CONTROL_BOX", &AppData::NewControlBox, true},
        {"/SELFTEST", &AppData::SelfTest, true},
        {"/DEBUGSERVICE", &AppData::DebugServiceOn, true},
        {"/ALTJUMP", &AppData::AltJump, true},
        {"/TRIGGERSINVISIBLE", &AppData::ShowTriggers, false},
        {"/NOFRONTEND", &AppData::NoFrontEnd, true},
        {"/NOATTRACT", &AppData::AttractMode, false},
        {"/NET_LOG", &AppData::NetLog, true},
        {"/NOHARDWARESOUND", &AppData::NoHardwareSound, true},
        {"/WIREFRAME", &AppData::Wireframe, true},
        {"/ENABLEPORTFORWARDING", &AppData::PortForwarding, true},
        {"/HOST", &AppData::AutoHost, true},
        {"/JOIN", &AppData::AutoJoin, true},
        {"/LAN", &AppData::AutoLan, true},
    };
    for (const Case& c : cases) {
        ZNReleaseAppData();
        EXPECT_NE(GetAppData()->*c.Option, c.Expected) << c.Name << " starts the other way";
        EXPECT_TRUE(Take(c.Name, "ignored")) << c.Name;
        EXPECT_EQ(GetAppData()->*c.Option, c.Expected) << c.Name;
    }
    // The switches that clear again.
    EXPECT_TRUE(Take("/NOOVERLAY"));
    EXPECT_FALSE(GetAppData()->ShowOverlay);
    EXPECT_TRUE(Take("/NOTELNET"));
    EXPECT_FALSE(GetAppData()->Telnet);
    Take("/DEBUGUPDATE");
    EXPECT_TRUE(Take("/NODEBUGUPDATE"));
    EXPECT_FALSE(GetAppData()->DebugUpdate);
    Take("/SHOWDEBUGINFO");
    EXPECT_TRUE(Take("/NODEBUGINFO"));
    EXPECT_FALSE(GetAppData()->ShowDebugInfo);
}

// The command line's switch is the one the network debug log reads: with it the log's file is
// made in the user's state folder and starts with the service's own timed line; without it no
// file is made.
TEST_F(AppSwitchesTest, TheNetLogSwitchTurnsTheNetworkDebugLogOn)
{
    for (const bool given : {false, true}) {
        ZNReleaseAppData();
        if (given)
            EXPECT_TRUE(Take("/NET_LOG"));
        ZefPtr<NetworkDebugService> service(
            static_cast<NetworkDebugService*>(NetworkDebugService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(service.Get()), kNoTask);
        EXPECT_EQ(service->IsLogging(), given);
        const std::string path = service->GetLogFilePath();
        if (given) {
            EXPECT_EQ(path.rfind(ZefUserFolder(ZefUserFolderKind::State) + "/Net_", 0), 0u) << path;
            const std::string text = ReadFile(path.substr(m_Folder.size() + 1));
            EXPECT_EQ(text.rfind("[", 0), 0u) << text;
            EXPECT_NE(text.find("] NetworkDebugService.cpp("), std::string::npos) << text;
            EXPECT_NE(text.find("):\t\tNetworkDebugService::Initialize\r\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(path, "");
        }
        (void)service->RemoveTask();
    }
    ZNReleaseAppData();
}

TEST_F(AppSwitchesTest, NoSoundTurnsEverySoundOff)
{
    EXPECT_TRUE(Take("/NOSOUND"));
    const AppData* data = GetAppData();
    EXPECT_FALSE(data->Music);
    EXPECT_FALSE(data->Voices);
    EXPECT_TRUE(data->SoundOff);
}

TEST_F(AppSwitchesTest, ValueSwitchesStoreNumbersAndNames)
{
    AppData* data = GetAppData();
    EXPECT_TRUE(Take("/AUTOSCREENSHOTS"));
    EXPECT_TRUE(data->AllowScreenshots);
    EXPECT_EQ(data->AutoScreenshotInterval, 500u);
    EXPECT_TRUE(Take("/AUTOSCREENSHOTS", "250"));
    EXPECT_EQ(data->AutoScreenshotInterval, 250u);
    EXPECT_TRUE(Take("/LOGICSEED", "1234"));
    EXPECT_EQ(data->LogicSeed, 1234u);
    EXPECT_TRUE(Take("/LOGICSEED", "abc")); // no seeding
    EXPECT_EQ(data->LogicSeed, 0u);
    EXPECT_TRUE(Take("/LANDSEED", "3000000000"));
    EXPECT_EQ(data->LandSeed, 3000000000u);
    EXPECT_TRUE(Take("/SHRINKHUD", "1"));
    EXPECT_EQ(data->ShrinkHud, 1.0f);
    EXPECT_TRUE(Take("/STARTUP", "EDIT"));
    EXPECT_EQ(std::string(data->StartupName.c_str()), "EDIT");
    EXPECT_TRUE(data->IsEditorStartup());
    EXPECT_TRUE(Take("/STARTUP", "edit"));
    EXPECT_FALSE(data->IsEditorStartup());
    EXPECT_TRUE(Take("/ALLAIPLAYERS"));
    EXPECT_TRUE(ZNGetComputerPlayerOptions().AllComputerPlayers);
    EXPECT_TRUE(Take("/AITEST"));
    EXPECT_EQ(ZNGetComputerPlayerOptions().TestMode, 2);
    ZNGetComputerPlayerOptions() = ZNComputerPlayerOptions();
    for (const char* ignored : {"/GAMESEED", "/AUTORUN", "/SHOWMENU", "/SKIPMENU"})
        EXPECT_TRUE(Take(ignored, "1")) << ignored;
    EXPECT_TRUE(Take("/TELNET", "7001"));
    EXPECT_EQ(std::string(data->TelnetPort.c_str()), "7001");
}

TEST_F(AppSwitchesTest, TheTimeScaleTakesANumberOfZeroOrMore)
{
    Zef3dAppBase app;
    EXPECT_TRUE(Take("/TIMESCALE", "0.5"));
    EXPECT_EQ(app.GetTimeScale(), 0.5f);
    for (const char* refused : {"abc", "1e99", "-2", "nan"}) {
        ErrorReportCapture errors;
        EXPECT_TRUE(Take("/TIMESCALE", refused)) << refused;
        EXPECT_EQ(errors.Text(), "Switch /TIMESCALE needs a number of 0 or more\n") << refused;
        EXPECT_EQ(app.GetTimeScale(), 0.5f) << refused;
    }
    {
        ErrorReportCapture errors;
        EXPECT_TRUE(Take("/TIMESCALE")); // no value
        EXPECT_EQ(errors.Occurrences("needs a number"), 1);
        EXPECT_EQ(app.GetTimeScale(), 0.5f);
    }
    EXPECT_TRUE(Take("/TIMESCALE", "0"));
    EXPECT_EQ(app.GetTimeScale(), 0.0f);
}

TEST_F(AppSwitchesTest, MaxFpsSetsTheFramePeriodFromOneToTwoHundredAndFiftyFramesASecond)
{
    AppData* data = GetAppData();
    EXPECT_EQ(data->FrameMs, AppData::kDefaultFrameMs);
    const struct
    {
        const char* Value;
        uint32_t FrameMs; // 0: refused, the period unchanged
    } cases[] = {{"30", 33}, {"1", 1000}, {"250", 4},   {"60", 16},        {"0", 0},   {"251", 0},
                 {"-5", 0},  {"abc", 0},  {nullptr, 0}, {"4294967326", 0}, {"nan", 0}, {"25.9", 40}};
    for (const auto& c : cases) {
        const uint32_t before = data->FrameMs;
        ErrorReportCapture errors;
        EXPECT_TRUE(Take("/MAXFPS", c.Value)) << (c.Value ? c.Value : "(none)");
        if (c.FrameMs != 0) {
            EXPECT_EQ(data->FrameMs, c.FrameMs) << c.Value;
            EXPECT_EQ(errors.Text(), "") << c.Value;
        } else {
            EXPECT_EQ(data->FrameMs, before) << (c.Value ? c.Value : "(none)");
            EXPECT_EQ(errors.Text(), "Switch /MAXFPS needs a number of frames a second from 1 to 250\n");
        }
    }
}

TEST_F(AppSwitchesTest, NamesAreStoredOrRefusedWithTheirMessage)
{
    struct Case
    {
        const char* Name;
        const char* Value;
        const char* Stored; // null: refused
        const char* Message;
        bool LevelGiven;
    };
    const Case cases[] = {
        {"/THEME", "arabian", "ARABIAN", nullptr, true},
        {"/THEME", "Camelot", "CAMELOT", nullptr, true},
        {"/THEME", "mars", nullptr,
         "Expected a name for the theme, WILDWEST, BUILDING, ARABIAN, PREHISTORIC or CAMELOT\n", false},
        {"/TIMEOFDAY", "night", "NIGHT", nullptr, false},
        {"/TIMEOFDAY", "dusk", nullptr, "Expected a name for the time of day, RANDOM, DAY, EVENING or NIGHT\n", false},
        {"/WEATHER", "snow", "SNOW", nullptr, false},
        {"/WEATHER", "", nullptr, "Expected a name for the weather, NONE, RAIN or SNOW\n", false},
        {"/LEVEL", "Hill", "Hill", nullptr, true},
        {"/LEVEL", "", nullptr, "Expected a name for the level\n", false},
        {"/LEVEL", nullptr, nullptr, "Expected a name for the level\n", false},
        {"/SCRIPT", "Turns", "Turns", nullptr, true},
        {"/SCRIPT", "", nullptr, "Expected a name for the script\n", false},
        {"/DATABANK", "Bank", "Bank", nullptr, true},
        {"/DATABANK", "", nullptr, "Expected a name for the data bank\n", false},
        {"/MENU", "Menus", "Menus", nullptr, false},
        {"/MENU", "", nullptr, nullptr, false},
        {"/STARTMENU", "ZNFE.Options", "ZNFE.Options", nullptr, false},
        {"/STARTMENU", "", nullptr, "Expected a name for the start menu\n", false},
        {"/GAMEOVERMENU", "ZNFE.Over", "ZNFE.Over", nullptr, false},
        {"/GAMEOVERMENU", "", nullptr, "Expected a name for the game over menu\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ":" + (c.Value ? c.Value : "(none)"));
        ZNReleaseAppData();
        ErrorReportCapture errors;
        EXPECT_TRUE(Take(c.Name, c.Value)); // taken, also when refused
        EXPECT_EQ(errors.Text(), c.Message ? c.Message : "");
        const AppData* data = GetAppData();
        const XString* texts[] = {&data->ThemeName, &data->TimeOfDayName, &data->WeatherName,
                                  &data->LevelName, &data->ScriptName,    &data->DataBankName,
                                  &data->MenuFile,  &data->StartMenuName, &data->GameOverMenuName};
        std::string stored;
        for (const XString* text : texts)
            stored += text->c_str();
        EXPECT_EQ(stored, c.Stored ? c.Stored : "");
        EXPECT_EQ(data->LevelGiven, c.LevelGiven);
    }
    ZNReleaseAppData();
    EXPECT_STREQ(GetStartMenuName(), "ZNFE.MainMenu");
    Take("/STARTMENU", "ZNFE.Options");
    EXPECT_STREQ(GetStartMenuName(), "ZNFE.Options");
}

TEST_F(AppSwitchesTest, LobbySwitchesWriteTheirLineAndStoreTheirText)
{
    Take("/NAME", "Ann");
    Take("/GAME", "Friday");
    Take("/GAMETIMESTAMP", "1700000000");
    EXPECT_STREQ(GetAppData()->LoginNick.c_str(), "Ann");
    EXPECT_STREQ(GetAppData()->HostGameName.c_str(), "Friday");
    EXPECT_STREQ(GetAppData()->GameTimestamp.c_str(), "1700000000");
}

// The nick and the game title go to the other machines and into the menus' action strings: one
// they would cut, or one holding a control byte or a separator, is refused with a word and leaves
// the stored text empty (the computer's name, the typed title take over).
TEST_F(AppSwitchesTest, LobbyNamesTheOtherMachinesCannotTakeAreRefused)
{
    const std::string longest(64, 'a');
    const std::string tooLong(65, 'a');
    const std::string huge(10000, 'x');
    struct Case
    {
        const char* Value;
        bool Taken;
    };
    const Case cases[] = {
        {"Castle", true},
        {longest.c_str(), true},
        {"Caf\xC3\xA9", true},
        {nullptr, false},
        {"", false},
        {tooLong.c_str(), false},
        {huge.c_str(), false},
        {"Cas\ttle", false},
        {"Castle\x1B[2J", false},
        {"Ca\x7Fstle", false},
        {"FE.ChangeMenu$ZNFE.Options", false},
        {"a^b", false},
        {"a#b", false},
        {"50%", false},
    };
    for (const char* name : {"/NAME", "/GAME"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ":" +
                         (c.Value != nullptr ? std::string(c.Value).substr(0, 70) : "(none)"));
            ZNReleaseAppData();
            ErrorReportCapture errors;
            EXPECT_TRUE(Take(name, c.Value)); // taken, also when refused
            const AppData* data = GetAppData();
            const std::string stored = std::string(data->LoginNick.c_str()) + data->HostGameName.c_str();
            EXPECT_EQ(stored, c.Taken ? c.Value : "");
            EXPECT_EQ(errors.Text().empty(), c.Taken) << errors.Text();
            if (!c.Taken)
                EXPECT_NE(errors.Text().find(std::string("Switch ") + name + " needs"), std::string::npos);
        }
    ZNReleaseAppData();
}

TEST_F(AppSwitchesTest, UnknownNamesAreReportedUnlessTheEngineKnowsThem)
{
    struct Case
    {
        const char* Name;
        bool Reported;
    };
    const Case cases[] = {
        {"/nosound", true}, // names are exact and case-sensitive
        {"/HTTP", false},   // the engine's reader takes it
        {"/BOGUS", true},   {"/WIN", false},     {"/FS", false},     {"/W", false},   {"/H", false},
        {"/LOG", false},    {"/REFRESH", false}, {"/CONFIG", false}, {"/RUN", false},
    };
    for (const Case& c : cases) {
        ErrorReportCapture errors;
        EXPECT_FALSE(Take(c.Name, "1")) << c.Name;
        EXPECT_EQ(errors.Text(), c.Reported ? std::string("Unrecognised command line parameter ") + c.Name + "\n" : "")
            << c.Name;
    }
    EXPECT_FALSE(GetAppData()->SoundOff);
    EXPECT_FALSE(Take(nullptr, nullptr));
    // A hostile name is echoed bounded.
    ErrorReportCapture errors;
    const std::string huge = "/" + std::string(10000, 'X');
    EXPECT_FALSE(Take(huge.c_str()));
    EXPECT_LT(errors.Text().size(), 400u);
}

TEST(GameCommandLine, ArgumentsAreRunsOfCharactersOrQuotedTexts)
{
    struct Case
    {
        const char* Line;
        std::vector<std::string> Arguments;
    };
    const Case cases[] = {
        {"a \"b c\"  d", {"a", "b c", "d"}},
        {"\"\"", {}},
        {"  /LEVEL:Hill   /NOSOUND ", {"/LEVEL:Hill", "/NOSOUND"}},
        {"/LEVEL:\"Big Hill\" x", {"/LEVEL:Big Hill", "x"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZefSplitSwitches(c.Line), c.Arguments) << c.Line;
}

} // namespace
