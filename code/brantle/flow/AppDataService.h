#pragma once
// The first game task (added under the root service by the application). On its initialise
// message it writes the log header, holds the screen saver off, moves an out-of-date save game
// aside (developer builds), mounts the data folders, builds the four scene cameras over the 64
// render layers, loads the permanent data banks and graphical section behind the loading
// screen, and creates the main-service start-up entity that starts the rest of the game. Every
// frame it keeps the sky camera over the world camera, caps the frame rate at one frame per
// 16 ms (or as "/MAXFPS" says) and lets the flow control change phase. On clean-up it gives back what it changed.
//
// Around the application data record (AppData) it offers the switch reader, the language, the
// save game, pausing and screenshots.
#include "code/brantle/data/access/AppData.h"
#include "engine/kernel/tasks/Service.h"

#include <cstdint>
#include <functional>
#include <string>

class XStorage;

class AppDataService : public Service
{
    ZEF_DECLARE_CLASS(AppDataService, Service, "{7d3ccead-9c32-44ca-b086-6441be95484c}")
public:
    // The frame cap unless "/MAXFPS" sets another (AppData::FrameMs).
    static constexpr uint32_t kFrameMs = AppData::kDefaultFrameMs;
    // How often the network's presence is asked (the answer changes rarely).
    static constexpr uint32_t kNetworkCheckMs = 1000;
    // Graphical sections.
    static constexpr uint16_t kSectionLoading = 0;
    static constexpr uint16_t kSectionPermanent = 46;
    // Render layers and the scene bins drawn in play.
    static constexpr uint32_t kLayerCount = 64;
    static constexpr uint8_t kLastPlayBin = 60;
    // The section of the menus given with "/MENU" (the menu tweaks they replace move to their
    // own bank).
    static constexpr uint8_t kMenuFileSection = 12;

    AppDataService();
    ~AppDataService() override;

    // UpdateScene; every frame.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The game's reader of command-line and configuration switches: true when it took the
    // switch (also when it refused its value, with a line on the error log), false for a name
    // no game switch has (reported unless the engine's reader knows it).
    static bool HandleOption(const char* name, const char* value);

    // 13 or more means the current language; only English, French, German, Italian and Spanish
    // have texts, every other language becomes English. Loading the language's banks when it
    // changes.
    static void SetLanguage(uint32_t language);
    // True when no language was saved (the menu then offers the choice); else applies it.
    static bool ApplySavedLanguage();
    // The save game (else the default one) and the settings kept in it; called once by the
    // main-service start-up, after the input service exists.
    static void LoadSaveGameAndSettings();
    // Nesting pause of the application (the task manager stops at the first).
    // The world, backdrop and sky cameras back at their places for a new phase.
    static void ResetCameras();
    static void Pause();
    static void Unpause();

    static AppDataService* Get();

    ZefResult AppInit();
    ZefResult InitScene();
    void UpdateScene(uint32_t timeMs);
    void Shutdown();
    static void MountDataFolders();

private:
    void LoadPermanentBanks();
    void ApplySavedSettings();
    void UpdateSkyCamera();

    bool m_HaveNetworkCheck = false;
    uint32_t m_LastNetworkCheck = 0;
};

// The decoded value of a switch: a value starting with a digit or '-' as a whole number and as
// a real number, "TIME" as the local time of day in seconds, anything else as 0.
struct ZNSwitchValue
{
    int32_t Integer = 0;
    float Real = 0.0f;
    bool HasReal = false; // a finite real number (or "TIME") was read
};
ZNSwitchValue ZNDecodeSwitchValue(const char* value);

// The language of a locale name ("de_DE.UTF-8" German, "fr" French ...), English for any other
// or none; and the language of the user's environment (LC_ALL, LC_MESSAGES, LANG, first set).
uint32_t ZNLanguageOfLocale(const char* locale);
uint32_t ZNUserLocaleLanguage();
// The language of the settings file's "Language" value ("ENG", "FRE", "GER", "SPA", "ITA",
// "AME"); kLanguageNone for anything else or none.
uint32_t ZNLanguageOfSettingsValue(const std::string& value);

// The program's data folders, in their mount order, relative to the program's folder.
const char* const* ZNGetDataFolders(size_t* count);

// A bank by name into a section: XML first, then the binary form. A missing file is the
// caller's to report; a file that is there and broken reports itself.
ZefResult ZNLoadBankEitherForm(const char* name, uint8_t section);

// Runs a load of the save game's bank and keeps the stock schemes the game ships (read once from
// the default save into a section no save writes) over any copy the loaded save holds. The
// load's own result.
ZefResult ZNLoadSaveBankKeepingStockSchemes(const std::function<ZefResult()>& loadSave);

// The save game: written as the binary bank "SaveGame.zef" into the user's data folder, in one
// step (temporary file, sync, rename), so a failed write leaves the old save whole. The bank
// carries a checksum and the value kSaveGameSealName (a save that holds it but ends without its
// checksum was cut short). A save found damaged at the start is kept beside the new one as
// ZNDamagedSaveGameFile(n), the next number; past kDamagedSaveGamesKept the oldest is dropped and
// the others move down one. The new save holds every value read from it whose name the default
// save knows, with a value of the default's kind (the defaults for the rest).
ZefResult WriteSaveGame();
constexpr int kDamagedSaveGamesKept = 5;
constexpr const char* kSaveGameSealName = "SAVE.Sealed";
// "SaveGame.damaged.<number>.zef"; 1 is the oldest kept.
std::string ZNDamagedSaveGameFile(int number);
// True once after a start that found the save game damaged: the front end tells the player.
bool ZNTakeSaveGameDamageNotice();
// When the default save game is strictly newer than the save game, the save game is out of
// date: a developer build renames its files to ".bak" (never deletes them); other builds keep
// it. Answers whether the save was moved aside.
bool AutoDeleteOutOfDateSaveGame(bool developerBuild);
// The folder the save game lives in (the user's data folder); empty when none can be named.
std::string ZNSaveGameFolder();
// A screenshot through the render manager when "/ALLOWSCREENSHOTS" allows it; E_FAIL otherwise.
ZefResult TakeScreenshot(const char* name, XStorage* storage);
