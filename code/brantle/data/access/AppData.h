#pragma once
// The application data record: one per process, the options the command line and the
// configuration file set, the names and seeds they give, the language, the four scene cameras
// and the message registration service, read by the whole game. Made on first use
// (GetAppData, also by the switch reader before any task runs); the application data service
// lets it go when it ends (ZNReleaseAppData).
//
// Besides the record: the game's scope ("Game.Scope"), the start menu's name, the task
// manager's pause flag, and the options the computer players read (set by switches before the
// players exist). Main thread only.
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class MessageRegistrationService;
class XDataResource;
class XUnknown;

// The languages; kLanguageNone until one is chosen.
enum ZNLanguage : uint32_t
{
    kLanguageEnglish = 0,
    kLanguageAmerican = 1,
    kLanguageCzech = 2,
    kLanguageFrench = 3,
    kLanguageGerman = 4,
    kLanguageItalian = 5,
    kLanguageJapanese = 6,
    kLanguagePolish = 7,
    kLanguageRussian = 8,
    kLanguageSpanish = 9,
    kLanguageSlovak = 10,
    kLanguageKorean = 11,
    kLanguageChinese = 12,
    kLanguageNone = 13,
};

// The start-up name that selects the level-editor start-up (exact, case-sensitive).
constexpr const char* kEditorStartupName = "EDIT";

struct AppData
{
    AppData();
    ~AppData();
    AppData(const AppData&) = delete;
    AppData& operator=(const AppData&) = delete;

    ZefPtr<MessageRegistrationService> MessageService;
    // "Net.NetworkAvailable".
    ZefPtr<XDataResource> NetworkAvailable;
    // The four scene cameras (XCamera objects of the scene graph; the graphics side reads them).
    ZefPtr<XUnknown> WorldCamera;
    ZefPtr<XUnknown> ScreenCamera;
    ZefPtr<XUnknown> BackdropCamera;
    ZefPtr<XUnknown> SkyCamera;

    // Texts of the switches ("/MENU", "/LEVEL", ...).
    XString MenuFile;
    XString LevelName;
    XString ThemeName;
    XString TimeOfDayName;
    XString ScriptName;
    XString DataBankName;
    XString WeatherName;
    XString StartupName;
    XString StartMenuName;
    XString GameOverMenuName;
    XString LoginNick;
    XString HostGameName;
    XString GameTimestamp;
    // The port the telnet console's switch named (empty: the setting's port).
    XString TelnetPort;
    // "/EDITORPORT:port": where the level editor's interface listens (127.0.0.1 only) when the
    // start-up is "EDIT"; empty: the setting "ZN.Editor.Port", else 25910.
    XString EditorPort;
    // "/RECORDINPUT": the file the dispatched input is written to; "/REPLAYINPUT": the recording
    // this run plays back instead of its devices' input.
    XString RecordInputFile;
    XString ReplayInputFile;

    uint32_t LogicSeed = 0; // 0: none
    uint32_t LandSeed = 0;
    uint32_t Language = kLanguageNone;
    uint32_t AutoScreenshotInterval = 0; // milliseconds
    float ShrinkHud = 0.0f;              // 0 to 1
    // Frames are at least this far apart: the game's own pace, or as "/MAXFPS:n" says.
    static constexpr uint32_t kDefaultFrameMs = 16;
    uint32_t FrameMs = kDefaultFrameMs;

    // Options, in their order (defaults as set here).
    bool Telnet = false;
    bool Bundles = false;
    bool ScreenSaverWasOn = false;
    bool ManualCamera = false;
    bool Jump2 = false;
    bool CliffStop = false;
    bool ShowOverlay = false;
    bool DebugUpdate = false;
    bool ShowHud = true;
    bool AllowScreenshots = false;
    bool PayloadArmed = false;
    bool OnScreenKeyboard = false;
    bool ShowDebugInfo = false;
    bool CacheData = false;
    bool AimingRings = false;
    bool BuildSound = false;
    bool QuitAfterBuild = false;
    bool LogoMovie = true;
    bool Movies = true;
    bool Zip = false;
    bool ShowNetBandwidth = false;
    bool NetRestart = false;
    bool InvertMouseFirstPerson = false;
    bool InvertMouseThirdPerson = false;
    bool ControllerFlag1 = false; // written by the controller set-up
    bool ControllerFlag2 = false;
    bool PortForwarding = false;
    bool AutoJoin = false;
    bool AutoHost = false;
    // "/HOST" and "/JOIN" go through the LAN lobby instead of the internet lobby.
    bool AutoLan = false;
    bool Music = true;
    bool Voices = true;
    bool CameraLoad = true;
    bool NetLog = false;
    // "/EXPORTSCHEMES": the next scheme load first writes every scheme to "Schemes Ascii Data.txt".
    bool ExportSchemes = false;
    bool NoHardwareSound = false;
    bool NoFrontEnd = false;
    bool NewControlBox = false;
    bool SelfTest = false;
    // "/DEBUGSERVICE": the developers' debug dots, sounds and timed screenshots run in any game.
    bool DebugServiceOn = false;
    bool LevelGiven = false;
    bool SoundOff = false;
    bool Wireframe = false;
    bool AltJump = false;
    bool ShowTriggers = true;
    bool AttractMode = true;
    bool LobbyFlag = false; // the lobby's
    bool StatsFlag = false; // the statistics collector's

    // Read by the front end's landscape item.
    uint32_t FrontEndLandscapeValues[3] = {1, 1, 1};
    // The Gribpot's three reels (mode ids); a reel at 1 is taken from "FE.Gribpot.Reel1" to
    // "FE.Gribpot.Reel3" when those exist.
    uint32_t GribpotReels[3] = {1, 1, 1};

    // True when the start-up name selects the level-editor start-up.
    bool IsEditorStartup() const;

    // The Grib movement variants (AltJump, Jump2, CliffStop) as the bits a network game's host
    // sends its guests, and a guest taking them: they change the match, so every machine plays by
    // the host's. kGribMovementGiven marks bits that were sent; without it nothing is taken.
    static constexpr uint32_t kGribMovementAltJump = 0x1;
    static constexpr uint32_t kGribMovementJump2 = 0x2;
    static constexpr uint32_t kGribMovementCliffStop = 0x4;
    static constexpr uint32_t kGribMovementGiven = 0x80000000u;
    uint32_t GetGribMovementBits() const;
    void TakeGribMovementBits(uint32_t bits);
    // The guest's own switches come back when the network game ends.
    void RestoreOwnGribMovement();
    uint32_t OwnGribMovement = 0; // the bits before a host's were taken (0: none taken)
    void SetGribMovement(uint32_t bits);
};

// The record, made on first use; never null.
AppData* GetAppData();
// The record if it exists, else null (for code that must not make it).
AppData* ZNPeekAppData();
// Lets the record go (the application data service's end); the next GetAppData makes a new one.
void ZNReleaseAppData();

// The world camera (an XCamera), or null before the scene exists.
XUnknown* GetWorldCamera();

// Process-wide values beside the record: the saved window position ("SAVE.ScreenX",
// "SAVE.ScreenY"), the screen camera's place (0, 0, 500 times the camera adjustment) and the
// music byte of the audio code.
struct AppWindowPlace
{
    int32_t ScreenX = 0;
    int32_t ScreenY = 550;
};
AppWindowPlace& ZNGetAppWindowPlace();
XVector3& ZNGetScreenCameraPosition();
uint8_t& ZNGetAudioMusicOn();

// The game's scope, the data value "Game.Scope": 0 local, 1 over a local network, 2 over the
// internet. A missing value reads as local.
enum ZNGameScope : int32_t
{
    kGameScopeLocal = 0,
    kGameScopeLan = 1,
    kGameScopeInternet = 2,
};
bool IsLocalGame();
bool IsLanGame();
bool IsInternetGame();
ZefResult SetGameScope(int32_t scope);

// The start menu's name: the "/STARTMENU" value, or "ZNFE.MainMenu" when none was given.
const char* GetStartMenuName();

// The task manager's pause flag (false without a task manager).
bool ZNIsTaskManagerPaused();

// What the switches tell the computer players before they exist: every player is a computer
// player ("/ALLAIPLAYERS"), and the test mode (2 with "/AITEST").
struct ZNComputerPlayerOptions
{
    bool AllComputerPlayers = false;
    int32_t TestMode = 0;
};
ZNComputerPlayerOptions& ZNGetComputerPlayerOptions();

// The self-test's start: no front end, and every player a computer player.
void SetSelfTestStart();
