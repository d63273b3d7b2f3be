#include "code/brantle/flow/AppDataService.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/devtools/DebugService.h"
#include "code/brantle/devtools/GrmTelnetService.h"
#include "code/brantle/flow/AppPreprocess.h"
#include "code/brantle/flow/AppRootService.h"
#include "code/brantle/flow/DisplayChoice.h"
#include "code/brantle/flow/FlowHelpers.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/MainServiceStartupLogicEntity.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefTaskAppBase.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/render/manager/XOpenGLRenderManager.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XMultiStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/system/ZefEventLog.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <cstring>
#include <string>

namespace {

// The game's build number, written in the log header.
constexpr int kBuildVersion = 1;
// The log channels the game shows: every channel but the engine's information.
constexpr uint32_t kGameLogMask = 55;

AppDataService* s_pService = nullptr;

XCamera* CameraOf(const ZefPtr<XUnknown>& held)
{
    return static_cast<XCamera*>(static_cast<ZefObjectBase*>(held.Get()));
}

ZefPtr<XUnknown> NewCamera()
{
    return ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(XCamera::sClass.CreateInstance()));
}

XGraphicalResourceManager* ResourceManager()
{
    return ZefGetExistingGraphicalResourceManager();
}

XAppRenderManager* RenderManager()
{
    Zef3dAppBase* app = ZefGetApp();
    return app != nullptr ? app->GetRenderManager() : nullptr;
}

// The data folders, each a bare name inside the program's folder; a folder the data set does not
// have is passed over without a report.
const char* const kDataFolders[] = {
    "Data",         "Data/Themes",    "Data/Effects", "Data/Effects/ParticleData", "Data/Frontend/Levels",
    "Data/Tweak",   "Data/databanks", "Data/Audio",   "Data/Language/PC",          "Data/Language",
    "Data/scripts",
};
// Data folders the game writes banks into; the user's folder holds its own copy of each.
const char* const kUserDataFolders[] = {"Data/Tweak"};
const char* const kLooseFolders[] = {"Data/Logos", "Data/Maps"};
const char* const kIconFolders[] = {"Data/HUD/Flags", "Data/HUD/Weapons"};
const char* const kObjectFolders[] = {
    "Data/Objects",
    "Data/Temp",
    "Data/HUD",
    "Data/Character",
    "Data/Misc Objects",
    "Data/Weapons",
    "Data/Weapons/Custom",
    "Data/Frontend/Mechanics",
    "Data/Frontend/Icons",
};

template <size_t N> void Mount(ZefAppBase* app, const char* const (&folders)[N])
{
    for (const char* folder : folders)
        (void)app->MountBundle(folder); // a folder that is not there is no error: the data may lie elsewhere
}

// "/ZIP": a data folder may also come as an archive beside it ("Data/Tweak.zip" holds what
// "Data/Tweak" would), mounted in front of the folder so that its files win; a folder without one
// is read as it is. A damaged archive is reported by the mount and passed over.
template <size_t N> void MountZipped(ZefAppBase* app, const char* const (&folders)[N])
{
    XMultiStorage* all = app->GetMultiStorage();
    if (all == nullptr)
        return;
    for (const char* folder : folders) {
        const std::string archive = std::string(folder) + ".zip";
        ZefPtr<XStream> probe;
        ZefSuppressOpenFailureReports(1);
        const bool there = ZefSucceeded(all->OpenStream(archive.c_str(), kZefOpenRead, probe.Put())) && probe;
        ZefSuppressOpenFailureReports(-1);
        probe.Reset();
        if (there && ZefSucceeded(app->MountBundle(archive.c_str())))
            FlowLogInformation("Mounted the archive " + archive + "\n");
    }
}

// The user's data folder goes in front of the data folders and takes the program's writes, so
// the save game is read from and written to the user's folder, never the program's.
void MountUserFolder(ZefAppBase* app)
{
    std::string folder;
    if (ZefFailed(ZefMakeUserFolder(ZefUserFolderKind::Data, &folder))) {
        ZefReportError("No folder of the user's can be made for the save game; it will not be kept\n");
        return;
    }
    ZefPtr<XFileStorage> storage(XFileStorage::Create((folder + "/").c_str()));
    XMultiStorage* all = app->GetMultiStorage();
    if (!storage || all == nullptr)
        return;
    if (ZefFailed(app->AddStorage(storage.Get(), false)) || ZefFailed(all->SetWritableStorage(storage.Get()))) {
        ZefReportErrorF("The user folder '%.*s' could not be mounted; nothing is saved there\n", kZefReportEchoMax,
                        folder.c_str());
        return;
    }
    // The banks the game's editors save under a data folder's name ("Data/Tweak/...") land in the
    // same folder of the user's and are read from there first; the installed ones stay as shipped.
    for (const char* written : kUserDataFolders) {
        const std::string mine = folder + "/" + written;
        if (!PlatMakeFolders(mine.c_str())) {
            ZefReportErrorF("The user folder '%.*s' could not be made; what is saved there is lost\n",
                            kZefReportEchoMax, mine.c_str());
            continue;
        }
        ZefPtr<XFileStorage> overlay(XFileStorage::Create((mine + "/").c_str()));
        if (overlay)
            (void)app->AddStorage(overlay.Get(), false); // a fresh storage is never in the list yet
    }
}

void WriteLogHeader()
{
    const std::string stars(57, '*');
    FlowLogInformation(stars + "\n");
    char line[160];
    ZNFormatString(line, sizeof line, "Brantle Log File.  Build Version : %d\n", kBuildVersion);
    FlowLogInformation(line);
    PlatCalendarTime now{};
    if (PlatLocalCalendarTime(&now)) {
        ZNFormatString(line, sizeof line, "Run at: %.2d:%.2d:%.2d on %.2d/%.2d/%.4d\n", now.Hour, now.Minute,
                       now.Second, now.Day, now.Month, now.Year);
        FlowLogInformation(line);
    }
    char host[128] = "";
    if (!PlatGetHostName(host, sizeof host))
        std::strcpy(host, "unknown");
    FlowLogInformation(std::string("Running on: ") + host + "\n");
    FlowLogInformation(stars + "\n");
}

} // namespace

// A bank by name into a section: XML first, then the binary form. A missing file is the
// caller's to report (one line for both forms); a file that is there and broken reports itself.
ZefResult ZNLoadBankEitherForm(const char* name, uint8_t section)
{
    ZefSuppressOpenFailureReports(1);
    ZefResult r = ZNLoadDataBank(name, section, kADR_XmlFormat);
    if (ZefFailed(r))
        r = ZNLoadDataBank(name, section, kADR_BinaryFormat);
    ZefSuppressOpenFailureReports(-1);
    return r;
}

AppDataService::AppDataService()
{
    s_pService = this;
}

AppDataService::~AppDataService()
{
    if (s_pService == this)
        s_pService = nullptr;
    // The record goes with the service.
    ZNReleaseAppData();
}

AppDataService* AppDataService::Get()
{
    return s_pService;
}

ZefResult AppDataService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        if (ZefFailed(AppInit()))
            ZefReportError("AppDataService: the application data was not set up whole\n");
        if (ZefFailed(InitScene()))
            ZefReportError("AppDataService: the scene was not set up whole\n");
        ZNSetSaveGameWriter(&WriteSaveGame);
        DebugService::SetScreenshotHook([] { (void)TakeScreenshot(nullptr, nullptr); });
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        ZNSetSaveGameWriter(nullptr);
        DebugService::SetScreenshotHook(nullptr);
        Shutdown();
    }
    return Service::HandleMessage(message);
}

int32_t AppDataService::Update(uint32_t timeMs)
{
    UpdateScene(timeMs);
    return kTaskEveryFrame;
}

ZefResult AppDataService::AppInit()
{
    FlowLogInformation("AppDataService::AppInit\n");
    AppData* data = GetAppData();
    ZefSetLogMask(kGameLogMask);

    // The screen saver stays off while the game runs; given back at the end. The desktop's
    // accessibility keys and other programs' windows are the user's: left alone.
    const bool screenSaverOn = PlatIsScreenSaverEnabled();
    if (screenSaverOn) {
        FlowLogInformation("Switching off screen saver.\n");
        PlatSetScreenSaverEnabled(false);
    }
    data->ScreenSaverWasOn = screenSaverOn;

    WriteLogHeader();
    if (!data->IsEditorStartup()) {
#ifdef BRANTLE_DEVELOPER_BUILD
        AutoDeleteOutOfDateSaveGame(true);
#else
        AutoDeleteOutOfDateSaveGame(false);
#endif
    }
    if (data->Bundles)
        if (XGraphicalResourceManager* resources = ResourceManager())
            if (ZefFailed(resources->SetBundlePath("Bundles/", "Bundl%.2d.zef", false)))
                ZefReportError("AppDataService: the bundle path could not be set; bundles are not found\n");
    return S_OK;
}

const char* const* ZNGetDataFolders(size_t* count)
{
    *count = sizeof kDataFolders / sizeof kDataFolders[0];
    return kDataFolders;
}

void AppDataService::MountDataFolders()
{
    ZefAppBase* app = ZefAppBase::Get();
    if (app == nullptr)
        return;
    const bool bundles = GetAppData()->Bundles;
    ZefSuppressOpenFailureReports(1);
    Mount(app, kDataFolders);
    if (bundles)
        (void)app->MountBundle("Data/Bundles"); // a folder that is not there is no error
    else
        Mount(app, kLooseFolders);
    Mount(app, kIconFolders);
    if (!bundles)
        Mount(app, kObjectFolders);
    ZefSuppressOpenFailureReports(-1);
    if (GetAppData()->Zip) {
        MountZipped(app, kDataFolders);
        if (!bundles) {
            MountZipped(app, kLooseFolders);
            MountZipped(app, kObjectFolders);
        }
        MountZipped(app, kIconFolders);
    }
    MountUserFolder(app);
}

ZefResult AppDataService::InitScene()
{
    AppData* data = GetAppData();
    MountDataFolders();
    if (data->LogicSeed != 0) {
        ZefLogicRandomSeed(data->LogicSeed);
        ZefGraphicsRandomSeed(data->LogicSeed);
    }
    // Before the banks and sections of the start: it reads and writes them all (it says why it fails).
    const bool preprocess = ZNPreprocessModeWanted();
    if (preprocess)
        (void)AppInitPreprocessMode();

    // Four cameras over 64 layers: the world, the screen (HUD and menus), the backdrop and the
    // sky.
    data->WorldCamera = NewCamera();
    data->ScreenCamera = NewCamera();
    data->BackdropCamera = NewCamera();
    data->SkyCamera = NewCamera();
    XGraphicalResourceManager* resources = ResourceManager();
    if (resources != nullptr)
        (void)resources->SetActiveSceneBins(0, kLastPlayBin); // cannot fail: fixed bins in range
    if (XAppRenderManager* renderer = RenderManager()) {
        if (ZefFailed(renderer->SetLayerCount(kLayerCount)))
            ZefReportError("AppDataService: the renderer refused the game's layers\n");
        for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
            XUnknown* camera = data->WorldCamera.Get();
            if (layer == 23 || layer == 24 || layer == 25 || layer >= 27)
                camera = data->ScreenCamera.Get();
            else if (layer == 10 || layer == 12)
                camera = data->BackdropCamera.Get();
            else if (layer >= 1 && layer <= 3)
                camera = data->SkyCamera.Get();
            (void)renderer->SetLayerCamera(layer, camera); // refused only for a layer it lacks, reported above
        }
    }
    const XCameraFrustum frustum{-0.64f, 0.64f, -0.48f, 0.48f, 5.0f, 15000.0f, false};
    XMatrix3 rotation;
    ZefEulerToMatrix(XVector3{-92.978f, -109.447f, -71.975f}, kRotateOrderXYZ, rotation);
    const XVector3 lookAt{100.0f * rotation.m[0][2], 100.0f * rotation.m[1][2], 100.0f * rotation.m[2][2]};
    const XVector3 up{0.0f, 1.0f, 0.0f};
    const XVector3 origin{0.0f, 0.0f, 0.0f};
    struct Placement
    {
        XCamera* Camera;
        XVector3 Position;
        XVector3 Target;
    };
    const Placement placements[] = {
        {CameraOf(data->WorldCamera), XVector3{-46.944f, 20.195f, -2.163f}, lookAt},
        {CameraOf(data->SkyCamera), origin, lookAt},
        {CameraOf(data->BackdropCamera), origin, lookAt},
        {CameraOf(data->ScreenCamera), ZNGetScreenCameraPosition(), origin},
    };
    for (const Placement& p : placements) {
        if (p.Camera == nullptr)
            continue;
        // Fixed, valid placements: a camera refuses only values these are not.
        if (p.Camera != CameraOf(data->ScreenCamera))
            (void)p.Camera->SetFrustum(frustum);
        (void)p.Camera->SetPosition(p.Position);
        (void)p.Camera->SetTarget(p.Target);
        (void)p.Camera->SetUp(up);
    }

    // The loading screen's section (its pictures and the screen font) is only ever drawn: a program
    // without a display leaves it unloaded.
    if (resources != nullptr && Zef3dAppBase::ShowsFrames())
        if (ZefFailed(resources->LoadSection(kSectionLoading)))
            ZefReportError("AppDataService: the loading screen's section could not be loaded\n");
    // Without rendering there is no screen to show or step (the screen logs why).
    (void)ZNShowLoadingScreen();
    (void)ZNLoadingScreenStep();
    FlowLogInformation("Load data banks\n");
    LoadPermanentBanks();
    if (ZefFailed(ZNLoadBankEitherForm("MenuTwkXNetPC", kDB_MenuTwkXNetPC)))
        ZefReportError("MenuTwkXNetPC could not be loaded.\n");
    ZNCacheGameDataHandles();

    // The screen camera's lens: a shrunk HUD shows the screen a little smaller; the camera
    // adjustment scales the whole screen.
    const float shrink = data->ShrinkHud;
    float adjust = 0.0f;
    (void)ZNGetDataFloat("ZNTEMP.CameraAdjust", &adjust); // none: no adjustment
    if (adjust == 0.0f || !(adjust == adjust))
        adjust = 1.0f;
    const float right = (0.7f * shrink + 0.64f * (1.0f - shrink)) / adjust;
    const float top = (0.525f * shrink + 0.48f * (1.0f - shrink)) / adjust;
    ZNGetScreenCameraPosition() = XVector3{0.0f, 0.0f, 500.0f * adjust};
    if (XCamera* screen = CameraOf(data->ScreenCamera)) {
        // Valid lens and place for any adjustment left above.
        (void)screen->SetFrustum(XCameraFrustum{-right, right, -top, top, 5.0f, 15000.0f, false});
        (void)screen->SetPosition(ZNGetScreenCameraPosition());
    }

    FlowLogInformation("Load section 'kSectionPermanent'...\n");
    if (resources != nullptr)
        if (ZefFailed(resources->LoadSection(kSectionPermanent)))
            ZefReportError("AppDataService: the permanent section could not be loaded whole\n");
    FlowLogInformation("\tDONE\n");
    if (preprocess) {
        ZNEndPreprocessMode();
        if (ZNQuitAfterPreprocess()) {
            FlowLogInformation("AppDataService::InitScene - built; quitting\n");
            ZNSetAppQuitting(true);
            if (ZefAppBase* app = ZefAppBase::Get())
                (void)app->Quit(); // the frame loop ends the program before its first frame
            return S_OK;
        }
    }

    if (data->Telnet) {
        if (auto* app = dynamic_cast<ZefTaskAppBase*>(ZefGetApp()))
            app->StartTelnet(data->TelnetPort.IsEmpty() ? nullptr : data->TelnetPort.c_str());
        // The developer screens of the graphical resources and the data values on the console.
        ZNCreateTaskByClassName("GrmTelnetService", AppRootService::GetRootTaskId(), "AppDataService::InitScene");
        if (GrmTelnetService* grm = GrmTelnetService::GetInstance())
            grm->SetSectionLimit(int32_t(kSectionCount));
        ZNCreateTaskByClassName("DataTelnetService", AppRootService::GetRootTaskId(), "AppDataService::InitScene");
    }

    if (TaskManager* tasks = ZefGetTaskManager()) {
        ZefPtr<BaseTask> startup(static_cast<BaseTask*>(MainServiceStartupLogicEntity::sClass.CreateInstance()));
        if (!startup || tasks->AddTask(startup.Get(), GetTaskId()) == kNoTask)
            ZefReportError("AppDataService::InitScene - the main services could not be started\n");
    }
    ApplySavedSettings();

    if (data->CameraLoad)
        if (ZefFailed(ZNLoadBankEitherForm(ZNGetDataBankName(kDB_CamTwk), kDB_CamTwk)))
            ZefReportError("A data bank could not be loaded: the camera tweaks\n");
    if (!data->LevelName.IsEmpty())
        if (ZefFailed(ZNSetDataString("Game.DefaultLevel", data->LevelName.c_str())))
            ZefReportErrorF("The level %.*s could not be made the default one\n", kZefReportEchoMax,
                            data->LevelName.c_str());
    if (!data->MenuFile.IsEmpty() && !ZefIsContainedPath(data->MenuFile.c_str())) {
        ZefReportErrorF("Specified menu file %.*s is not a name inside the data folders; refused\n", kZefReportEchoMax,
                        data->MenuFile.c_str());
    } else if (!data->MenuFile.IsEmpty()) {
        // The menus given on the command line replace the menu tweaks; what the tweaks had moves
        // to the menu bank.
        uint32_t cursor = 0;
        ZefPtr<XDataResource> resource;
        while (ZNGetNextDataResource(&cursor, &resource))
            if (resource->GetSection() == kMenuFileSection)
                resource->SetSection(kDB_MenuTwk);
        ZefSuppressOpenFailureReports(1);
        const bool loaded =
            ZefSucceeded(ZNLoadDataBank(data->MenuFile.c_str(), kMenuFileSection, kADR_XmlFormat | kADR_MoveSection)) ||
            ZefSucceeded(
                ZNLoadDataBank(data->MenuFile.c_str(), kMenuFileSection, kADR_BinaryFormat | kADR_MoveSection));
        ZefSuppressOpenFailureReports(-1);
        if (!loaded)
            ZefReportErrorF("Specified menu file %.*s could not be found!\n", kZefReportEchoMax,
                            data->MenuFile.c_str());
    }
    static MessageNameHandle s_StartService("FCS.StartService", MessageNameHandle::kStatic);
    if (!data->StartupName.IsEmpty())
        ZNBroadcastMessage<TaskMessage>(s_StartService);
    if (data->SelfTest)
        ZNCreateTaskByClassName("SelfTestService", AppRootService::GetRootTaskId(), "AppDataService::InitScene");
    // The debug aids in any game; their console screen is the telnet console's, which listens
    // only where "/TELNET" and its address setting say (the loopback unless told otherwise).
    if (data->DebugServiceOn && DebugService::GetInstance() == nullptr)
        ZNCreateTaskByClassName("DebugService", AppRootService::GetRootTaskId(), "AppDataService::InitScene");
    FlowLogInformation("AppDataService::InitScene done\n");
    return S_OK;
}

void AppDataService::LoadPermanentBanks()
{
    for (uint32_t bank = 0; bank < kDB_Count; ++bank) {
        (void)ZNLoadingScreenStep(); // no screen up: nothing to draw
        // The languages come with the language choice; 9, 12 and 18 are not loaded here.
        if ((bank >= kDB_Language && bank <= kDB_LanguageLoading) || bank == kDB_PartTwk || bank == 12 || bank == 18)
            continue;
        const char* name = ZNGetDataBankName(bank);
        if (bank == kDB_SaveGame) {
            // No save game yet is the normal first start: the defaults then.
            const ZefResult loaded = ZNLoadSaveBankKeepingStockSchemes([name] {
                ZefResult r = ZNLoadBankEitherForm(name, kDB_SaveGame);
                if (ZefFailed(r))
                    r = ZNLoadBankEitherForm("DefSave", kDB_SaveGame);
                return r;
            });
            if (ZefFailed(loaded))
                ZefReportError("A data bank could not be loaded: DefSave\n");
            AppWindowPlace& place = ZNGetAppWindowPlace();
            // A save without the values keeps the window's default place.
            (void)ZNGetDataInt("SAVE.ScreenX", &place.ScreenX);
            (void)ZNGetDataInt("SAVE.ScreenY", &place.ScreenY);
            (void)ZNApplySavedDisplayChoice(ZefGetApp()); // a change is made after this frame's tasks
            continue;
        }
        if (ZefFailed(ZNLoadBankEitherForm(name, uint8_t(bank))))
            ZefReportErrorF("A data bank could not be loaded: %s\n", name);
    }
}

void AppDataService::ApplySavedSettings()
{
    AppData* data = GetAppData();
    // The sound's own settings ("Audio.Vol.*", "SAVE.SoundMode") stay in their values for the
    // audio service: the engine's audio manager has no channels yet. What the audio code needs of
    // the switches is its music byte (the land editor's empty land will clear it once it exists).
    ZNGetAudioMusicOn() = data->Music ? 1 : 0;
    (void)ZNSetDataInt("Opt.VoicesOn", data->Voices ? 1 : 0); // data without the option has none to set
}

void AppDataService::UpdateScene(uint32_t)
{
    AppData* data = GetAppData();
    const uint32_t now = uint32_t(ZefGetTimeMs());
    if (!m_HaveNetworkCheck || now - m_LastNetworkCheck >= kNetworkCheckMs) {
        m_HaveNetworkCheck = true;
        m_LastNetworkCheck = now;
        if (!data->NetworkAvailable)
            (void)ZNGetDataResource("Net.NetworkAvailable", &data->NetworkAvailable); // none: no check
        if (data->NetworkAvailable) {
            const int32_t alive = ZefIsNetworkAlive() ? 1 : 0;
            (void)data->NetworkAvailable->SetInt(&alive); // a value of another kind keeps its own
        }
    }
    static const char kEvent[] = "UpdateScene";
    (void)ZefEventLogSend(kZefEventTagText, kEvent, uint32_t(sizeof kEvent - 1)); // for tools; a closed log loses it

    // One frame per 16 ms at most (or as "/MAXFPS" says): an idle game rests for the rest of the
    // frame here (the shell then skips its own rest at the frame's end, and rests as long when
    // this update does not run).
    if (Zef3dAppBase* app = Zef3dAppBase::GetRunning()) {
        app->SetFrameCap(data->FrameMs);
        app->RestFrame(data->FrameMs);
    }

    ZNFlowHooks& hooks = ZNGetFlowHooks();
    if (hooks.IsStateChangeReady != nullptr && hooks.IsStateChangeReady()) {
        Pause();
        if (ZefAppBase* app = ZefAppBase::Get())
            (void)app->SetTime(0); // cannot fail
        if (hooks.EnterState != nullptr)
            hooks.EnterState();
        Unpause();
        data->NetRestart = false;
    }
    if (hooks.UpdateCameraSharedState != nullptr)
        hooks.UpdateCameraSharedState();
    UpdateSkyCamera();
}

void AppDataService::UpdateSkyCamera()
{
    AppData* data = GetAppData();
    XCamera* world = CameraOf(data->WorldCamera);
    XCamera* sky = CameraOf(data->SkyCamera);
    if (world == nullptr || sky == nullptr)
        return;
    // The sky keeps the world camera's orientation and height, horizontally at the origin.
    XMatrix4 placed = world->GetInverseViewMatrix();
    placed.At(3, 0) = 0.0f;
    placed.At(3, 2) = 0.0f;
    XMatrix4 view;
    if (ZefSucceeded(view.InverseAffine(placed)))
        (void)sky->SetViewMatrix(view); // the world camera's own: valid
    (void)sky->SetFrustum(world->GetFrustum());
}

void AppDataService::Shutdown()
{
    AppData* data = GetAppData();
    // A loading screen still up lets its pictures go before the resources do.
    if (ZNIsLoadingScreenShown())
        (void)ZNHideLoadingScreen(); // shown, as just asked: cannot fail
    if (MainServiceStartupLogicEntity* startup = MainServiceStartupLogicEntity::Get())
        (void)startup->RemoveTask(); // one already on its way out has nothing left to remove
    data->MessageService.Reset();
    data->NetworkAvailable.Reset();
    ZNReleaseGameDataHandles();
    if (data->ScreenSaverWasOn) {
        FlowLogInformation("Re-enabling screen saver.\n");
        PlatSetScreenSaverEnabled(true);
    }
}

void AppDataService::ResetCameras()
{
    AppData* data = ZNPeekAppData();
    if (data == nullptr)
        return;
    const XVector3 up{0.0f, 1.0f, 0.0f};
    const XVector3 origin{0.0f, 0.0f, 0.0f};
    const XVector3 ahead{0.0f, 0.0f, 1.0f};
    struct Placement
    {
        XCamera* Camera;
        XVector3 Position;
        XVector3 Target;
    };
    const Placement placements[] = {
        {CameraOf(data->WorldCamera), origin, ahead},
        {CameraOf(data->BackdropCamera), XVector3{0.0f, 100.0f, 0.0f}, XVector3{0.0f, 150.0f, 0.0f}},
        {CameraOf(data->SkyCamera), origin, ahead},
    };
    for (const Placement& p : placements) {
        if (p.Camera == nullptr)
            continue;
        // Setting a camera's vectors has no failure of its own.
        (void)p.Camera->SetPosition(p.Position);
        (void)p.Camera->SetTarget(p.Target);
        (void)p.Camera->SetUp(up);
    }
}

void AppDataService::Pause()
{
    AppData* data = GetAppData();
    TaskManager* tasks = ZefGetTaskManager();
    if (data->NetLog) {
        char line[96];
        ZNFormatString(line, sizeof line, "NET[%u] AppDataService::Pause\n",
                       unsigned(tasks != nullptr ? tasks->GetCurrentTime() : 0));
        FlowLogInformation(line);
    }
    if (ZefAppBase* app = ZefAppBase::Get())
        app->Pause();
}

void AppDataService::Unpause()
{
    AppData* data = GetAppData();
    TaskManager* tasks = ZefGetTaskManager();
    if (data->NetLog) {
        char line[96];
        ZNFormatString(line, sizeof line, "NET[%u] AppDataService::Unpause\n",
                       unsigned(tasks != nullptr ? tasks->GetCurrentTime() : 0));
        FlowLogInformation(line);
    }
    if (ZefAppBase* app = ZefAppBase::Get())
        app->Unpause();
}

ZefResult TakeScreenshot(const char* name, XStorage* storage)
{
    XOpenGLRenderManager* renderer = ZefGetRenderManager();
    if (renderer == nullptr || !GetAppData()->AllowScreenshots)
        return E_FAIL;
    return renderer->Screenshot(name, storage);
}

ZEF_IMPLEMENT_CLASS(AppDataService, Service)
