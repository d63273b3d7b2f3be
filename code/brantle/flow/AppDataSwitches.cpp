// The game's switches: most set or clear one option of the application data record, or store a
// text or number there; the rest of the game reads the record.
#include "code/brantle/flow/AppDataService.h"

#include "code/brantle/flow/FlowHelpers.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/flow/teams/TeamNameRules.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool Is(const char* name, const char* switchName)
{
    return std::strcmp(name, switchName) == 0;
}

std::string UpperCase(const char* value)
{
    std::string text = value != nullptr ? value : "";
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

bool IsEmpty(const char* value)
{
    return value == nullptr || value[0] == '\0';
}

// A nick or game title the other machines take: one they would cut or refuse, or one that
// would break the menus' action strings, would leave the game unlisted or its teams refused.
bool IsPeerName(const char* value)
{
    if (IsEmpty(value))
        return false;
    const std::string text = value;
    return text.size() <= kMaxPeerTextLength && !TeamNameRules::HasReservedCharacter(text);
}

// A switch that sets or clears one option; a value is ignored.
struct OptionSwitch
{
    const char* Name;
    bool AppData::*Option;
    bool Value;
};

const OptionSwitch kOptionSwitches[] = {
    {"/INVERTMOUSEFP", &AppData::InvertMouseFirstPerson, true},
    {"/INVERTMOUSETP", &AppData::InvertMouseThirdPerson, true},
    {"/MANUALCAMERA", &AppData::ManualCamera, true},
    {"/BUNDLE", &AppData::Bundles, true},
    {"/QUITAFTERBUILD", &AppData::QuitAfterBuild, true},
    {"/ALLOWSCREENSHOTS", &AppData::AllowScreenshots, true},
    {"/SHOWOVERLAY", &AppData::ShowOverlay, true},
    {"/NOOVERLAY", &AppData::ShowOverlay, false},
    {"/SHOWNETBANDWIDTH", &AppData::ShowNetBandwidth, true},
    {"/NOTELNET", &AppData::Telnet, false},
    {"/NOLOGOMOVIE", &AppData::LogoMovie, false},
    {"/NOMOVIES", &AppData::Movies, false},
    {"/KEY", &AppData::OnScreenKeyboard, true},
    {"/DEBUGUPDATE", &AppData::DebugUpdate, true},
    {"/NODEBUGUPDATE", &AppData::DebugUpdate, false},
    {"/NOHUD", &AppData::ShowHud, false},
    {"/BUILDPS2SOUND", &AppData::BuildSound, true},
    {"/JUMP2", &AppData::Jump2, true},
    {"/CLIFFSTOP", &AppData::CliffStop, true},
    {"/SHOWDEBUGINFO", &AppData::ShowDebugInfo, true},
    {"/NODEBUGINFO", &AppData::ShowDebugInfo, false},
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
    {"/EXPORTSCHEMES", &AppData::ExportSchemes, true},
    {"/NOHARDWARESOUND", &AppData::NoHardwareSound, true},
    {"/WIREFRAME", &AppData::Wireframe, true},
};

// A switch whose value is a name: refused (with its message) when empty, else stored.
struct NameSwitch
{
    const char* Name;
    XString AppData::*Text;
    bool SetsLevelGiven;
    const char* EmptyMessage; // null: an empty value is quietly not stored
};

const NameSwitch kNameSwitches[] = {
    {"/LEVEL", &AppData::LevelName, true, "Expected a name for the level\n"},
    {"/SCRIPT", &AppData::ScriptName, true, "Expected a name for the script\n"},
    {"/DATABANK", &AppData::DataBankName, true, "Expected a name for the data bank\n"},
    {"/MENU", &AppData::MenuFile, false, nullptr},
    {"/STARTMENU", &AppData::StartMenuName, false, "Expected a name for the start menu\n"},
    {"/GAMEOVERMENU", &AppData::GameOverMenuName, false, "Expected a name for the game over menu\n"},
    {"/RECORDINPUT", &AppData::RecordInputFile, false, "Expected a file to record the input in\n"},
    {"/REPLAYINPUT", &AppData::ReplayInputFile, false, "Expected a recorded input file to replay\n"},
};

// A switch whose value must be one of a few words (any case); stored in upper case.
struct ChoiceSwitch
{
    const char* Name;
    XString AppData::*Text;
    bool SetsLevelGiven;
    const char* const* Choices; // null-terminated
    const char* RefusedMessage;
};

const char* const kAppDataSwitchesThemes[] = {"WILDWEST", "BUILDING", "ARABIAN", "PREHISTORIC", "CAMELOT", nullptr};
const char* const kAppDataSwitchesTimesOfDay[] = {"RANDOM", "DAY", "EVENING", "NIGHT", nullptr};
const char* const kWeathers[] = {"NONE", "RAIN", "SNOW", nullptr};

const ChoiceSwitch kChoiceSwitches[] = {
    {"/THEME", &AppData::ThemeName, true, kAppDataSwitchesThemes,
     "Expected a name for the theme, WILDWEST, BUILDING, ARABIAN, PREHISTORIC or CAMELOT\n"},
    {"/TIMEOFDAY", &AppData::TimeOfDayName, false, kAppDataSwitchesTimesOfDay,
     "Expected a name for the time of day, RANDOM, DAY, EVENING or NIGHT\n"},
    {"/WEATHER", &AppData::WeatherName, false, kWeathers, "Expected a name for the weather, NONE, RAIN or SNOW\n"},
};

// Switches of the network lobby: an information line, then a text or an option.
struct LobbySwitch
{
    const char* Name;
    XString AppData::*Text; // null: the option below
    bool AppData::*Option;
    const char* Before; // the value follows when a text is stored
    const char* After;
    // A text that names the player or the game to the other machines; null: any text.
    const char* RefusedMessage;
};

const LobbySwitch kLobbySwitches[] = {
    {"/ENABLEPORTFORWARDING", nullptr, &AppData::PortForwarding, "  Universal Plug + Play port forwarding enabled.\n",
     "", nullptr},
    {"/HOST", nullptr, &AppData::AutoHost, "  GSA triggered - hosting a game\n", "", nullptr},
    {"/JOIN", nullptr, &AppData::AutoJoin, "  GSA triggered - joining a game\n", "", nullptr},
    {"/LAN", nullptr, &AppData::AutoLan, "  Hosting or joining a game on the LAN\n", "", nullptr},
    {"/NAME", &AppData::LoginNick, nullptr, "  GSA - Using ", " as login nick\n",
     "Switch /NAME needs a nick of 1 to 64 bytes without control characters or ^ $ # %\n"},
    {"/GAME", &AppData::HostGameName, nullptr, "  GSA - Using ", " as game to host/join\n",
     "Switch /GAME needs a game title of 1 to 64 bytes without control characters or ^ $ # %\n"},
    {"/GAMETIMESTAMP", &AppData::GameTimestamp, nullptr, "  GSA - Using ",
     " as timestamp to confirm identity of game to join\n", nullptr},
};

// Switches that are taken and change nothing in the game.
const char* const kIgnoredSwitches[] = {"/GAMESEED", "/AUTORUN", "/SHOWMENU", "/SKIPMENU"};

// The engine's own switches: not reported when no game switch has the name ("/HTTP" too: the
// engine's reader takes it, and a report would call a working switch unknown).
const char* const kEngineSwitches[] = {"/RUN", "/WIN", "/FS", "/W", "/H", "/LOG", "/REFRESH", "/CONFIG", "/HTTP"};

// "/MAXFPS" takes at most this many frames a second (4 ms a frame, the shell's own cap).
constexpr uint32_t kMaxFramesPerSecond = 250;

// The echo of outside text in a log line is bounded.
std::string Echo(const char* text)
{
    std::string echo = text != nullptr ? text : "";
    if (echo.size() > size_t(kZefReportEchoMax))
        echo.resize(size_t(kZefReportEchoMax));
    return echo;
}

bool HandleValueSwitch(AppData* data, const char* name, const char* value, const ZNSwitchValue& decoded)
{
    if (Is(name, "/NOSOUND")) {
        data->Music = false;
        data->Voices = false;
        data->SoundOff = true;
    } else if (Is(name, "/TELNET")) {
        data->Telnet = true;
        data->TelnetPort = value != nullptr ? value : "";
    } else if (Is(name, "/AUTOSCREENSHOTS")) {
        data->AllowScreenshots = true;
        data->AutoScreenshotInterval = decoded.Integer != 0 ? uint32_t(decoded.Integer) : 500u;
    } else if (Is(name, "/LOGICSEED")) {
        data->LogicSeed = uint32_t(decoded.Integer);
    } else if (Is(name, "/LANDSEED")) {
        data->LandSeed = uint32_t(decoded.Integer);
    } else if (Is(name, "/TIMESCALE")) {
        // A value that is no number would stop the game's clock without a word.
        if (!decoded.HasReal || decoded.Real < 0.0f)
            ZefReportError("Switch /TIMESCALE needs a number of 0 or more\n");
        else if (ZefAppBase* app = ZefAppBase::Get())
            app->SetTimeScale(decoded.Real);
    } else if (Is(name, "/MAXFPS")) {
        // Fewer frames for a slow or shared machine; the match's own clock is not frame-bound.
        // (The real number, not the integer's low 32 bits, so that a huge number is refused.)
        if (!decoded.HasReal || !(decoded.Real >= 1.0f && decoded.Real <= float(kMaxFramesPerSecond)))
            ZefReportErrorF("Switch /MAXFPS needs a number of frames a second from 1 to %u\n", kMaxFramesPerSecond);
        else
            data->FrameMs = 1000u / uint32_t(decoded.Real);
    } else if (Is(name, "/ALLAIPLAYERS")) {
        ZNGetComputerPlayerOptions().AllComputerPlayers = true;
    } else if (Is(name, "/AITEST")) {
        ZNGetComputerPlayerOptions().TestMode = 2;
    } else if (Is(name, "/SHRINKHUD")) {
        data->ShrinkHud = decoded.Real;
    } else if (Is(name, "/STARTUP")) {
        data->StartupName = value != nullptr ? value : "";
    } else if (Is(name, "/EDITORPORT")) {
        data->EditorPort = value != nullptr ? value : "";
    } else {
        return false;
    }
    return true;
}

} // namespace

ZNSwitchValue ZNDecodeSwitchValue(const char* value)
{
    ZNSwitchValue decoded;
    if (value == nullptr)
        return decoded;
    if ((value[0] >= '0' && value[0] <= '9') || value[0] == '-') {
        // As the C library reads a number (the "C" locale's, whatever the user's locale says):
        // the leading number, 0 when there is none. A number beyond 64 bits stops at the largest
        // one; the whole number keeps its low 32 bits (so unsigned seeds read as written).
        const char* end = value + std::strlen(value);
        int64_t whole = 0;
        const std::from_chars_result r = std::from_chars(value, end, whole);
        if (r.ec == std::errc::result_out_of_range)
            whole = value[0] == '-' ? INT64_MIN : INT64_MAX;
        decoded.Integer = int32_t(uint32_t(uint64_t(whole)));
        float real = 0.0f;
        if (std::from_chars(value, end, real).ec == std::errc() && std::isfinite(real)) {
            decoded.Real = real;
            decoded.HasReal = true;
        }
        return decoded;
    }
    if (std::strcmp(value, "TIME") == 0) {
        PlatCalendarTime now{};
        if (PlatLocalCalendarTime(&now)) {
            decoded.Integer = now.Hour * 3600 + now.Minute * 60 + now.Second;
            decoded.Real = float(decoded.Integer);
            decoded.HasReal = true;
        }
    }
    return decoded;
}

bool AppDataService::HandleOption(const char* name, const char* value)
{
    AppData* data = GetAppData();
    if (name == nullptr)
        return false;
    const ZNSwitchValue decoded = ZNDecodeSwitchValue(value);

    for (const OptionSwitch& s : kOptionSwitches) {
        if (Is(name, s.Name)) {
            data->*s.Option = s.Value;
            return true;
        }
    }
    if (HandleValueSwitch(data, name, value, decoded))
        return true;
    for (const char* ignored : kIgnoredSwitches)
        if (Is(name, ignored))
            return true;
    for (const LobbySwitch& s : kLobbySwitches) {
        if (!Is(name, s.Name))
            continue;
        if (s.Text != nullptr && s.RefusedMessage != nullptr && !IsPeerName(value)) {
            ZefReportError(s.RefusedMessage);
            return true;
        }
        if (s.Text != nullptr) {
            FlowLogInformation(std::string(s.Before) + Echo(value) + s.After);
            data->*s.Text = value != nullptr ? value : "";
        } else {
            FlowLogInformation(s.Before);
            data->*s.Option = true;
        }
        return true;
    }
    for (const NameSwitch& s : kNameSwitches) {
        if (!Is(name, s.Name))
            continue;
        if (IsEmpty(value)) {
            if (s.EmptyMessage != nullptr)
                ZefReportError(s.EmptyMessage);
            return true;
        }
        data->*s.Text = value;
        if (s.SetsLevelGiven)
            data->LevelGiven = true;
        return true;
    }
    for (const ChoiceSwitch& s : kChoiceSwitches) {
        if (!Is(name, s.Name))
            continue;
        const std::string upper = UpperCase(value);
        bool known = false;
        for (const char* const* choice = s.Choices; *choice != nullptr && !known; ++choice)
            known = upper == *choice;
        if (!known) {
            ZefReportError(s.RefusedMessage);
            return true;
        }
        data->*s.Text = upper.c_str();
        if (s.SetsLevelGiven)
            data->LevelGiven = true;
        return true;
    }

    bool engine = false;
    for (const char* known : kEngineSwitches)
        engine = engine || Is(name, known);
    if (!engine)
        ZefReportErrorF("Unrecognised command line parameter %.*s\n", kZefReportEchoMax, name);
    return false;
}
