/*
 * Runs the front end as a task service: messages arrive in HandleMessage, are matched against the
 * registered names and go to HandleNamed, which calls the method concerned or sends further
 * messages. The menu history decides what is shown: ChangeMenu pushes a name, and RequestNewMenu
 * turns the top of the history into a menu entity added as a child task. Update steps the
 * highlight, music and divide and runs a delayed menu request. Initialise must come first, since
 * it registers the names and chooses the scene bin the menus are built with; End undoes it and
 * takes effect once.
 */
#include "code/brantle/flow/FrontEndService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/access/ZNShortSounds.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"
#include "code/brantle/data/setup/LevelDetails.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndText.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstring>
#include <set>
#include <vector>

ZEF_IMPLEMENT_CLASS(FrontEndService, Service)

namespace {

// The factory is a function-local static, built on first use, so it can be installed before a
// service exists. While it is empty CreateMenuEntity makes no menu.
FrontEndService::MenuFactory& FrontEndMenuFactory()
{
    static FrontEndService::MenuFactory factory;
    return factory;
}

FrontEndService::EndHooks& FrontEndEndHooks()
{
    static FrontEndService::EndHooks hooks;
    return hooks;
}

// The application runs its frames: not yet told to quit, not yet shut down.
bool FrontEndAppRunning()
{
    const Zef3dAppBase* app = Zef3dAppBase::GetRunning();
    return app != nullptr && app->IsRunning();
}

// A new message needs its name here to be heard and a branch in HandleNamed to have an effect; if
// it carries a text it also needs an entry in FrontEndTakesText, or its text reads as empty. A
// name without a branch, such as Input.MouseMoved, is matched and then ignored.
const char* const kFrontEndInterests[] = {
    "FE.ChangeMenu",
    "FE.PreviousMenu",
    "FE.PopMenu",
    "FE.KillCurrentMenu",
    "ZNMsg.KillMenuNamed",
    "FE.ResetMenu",
    "FE.DoMemCardWarning",
    "FE.CreateMouse",
    "FE.DeleteMouse",
    "FE.ShowError",
    "FE.ShowInfo",
    "FE.QueueError",
    "FE.ShowQueuedErrors",
    "FE.HideError",
    "FE.SetToolTip",
    "FE.SetSwitch",
    "FE.ClearSwitch",
    "ZNMsg.SetDataResource",
    "ZNMsg.CopyString",
    "ZNMsg.CopyUint",
    "ZNMsg.CopyInt",
    "FE.RandomNumber",
    "FE.GetBrief",
    "FE.StoreLand",
    "FE.SetLanguage",
    "FE.PCSave",
    "ZNMsg.PlaySample",
    "Music.FadeIn",
    "ZNMsg.AnimDivide",
    "ZNMsg.PlayStoryMovie",
    "FE.MoviePlayingComplete",
    "ZNMsg.Match.TeamStats.Next",
    "ZNMsg.Match.TeamStats.Prev",
    "ZNMsg.Match.TeamStats.Init",
    "ZNMsg.ASSERT.GameScope",
    "ZNMsg.SetUpGame",
    "ZNMsg.SetUpGameNoClear",
    "ZNMsg.StartGame",
    "FE.GameTypes",
    "FE.ResetRoundCount",
    "Input.MouseMoved",
};

// The position in this table is the number saved as "SAVE.Language" and handed to AppDataService.
// SpeechBankFolderOf switches on the same numbers, so the order must not change.
const char* const kFrontEndLanguages[] = {"English", "American", "Czech",   "French", "German", "Italian", "Japanese",
                                          "Polish",  "Russian",  "Spanish", "Slovak", "Korean", "Chinese"};

const char* const kFrontEndLandValues[] = {"FE.Land.RealSeed", "FE.Land.Ind", "FE.Land.Time", "FE.LevelToUse"};

XTextStream& FrontEndInfoLog()
{
    return *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
}

std::string FrontEndHeldText(const ZefPtr<XDataResource>& value)
{
    // A value that was not found, or that holds no text, reads as empty; RequestNewMenu then sees
    // that no menu is current.
    if (!value)
        return std::string();
    const XString* text = static_cast<const XString*>(value->GetValuePtr());
    return text != nullptr ? std::string(text->c_str()) : std::string();
}

void FrontEndSetHeldText(const ZefPtr<XDataResource>& value, const std::string& text)
{
    if (value)
        (void)value->SetString(text.c_str()); // a non-text value keeps what it holds
}

// Copies a value of one kind between two names; a missing or other-kind value changes nothing.
void FrontEndCopyValue(const std::string& kind, const std::string& from, const std::string& to)
{
    if (kind == "ZNMsg.CopyString") {
        const char* text = nullptr;
        if (ZefSucceeded(ZNGetDataString(from.c_str(), &text)) && text != nullptr) {
            const std::string copy = text; // the source may be the destination
            SetUpSetText(to.c_str(), copy.c_str());
        }
        return;
    }
    // ZNGetDataBool serves as the reader of unsigned values here. The number passes through
    // int32_t on its way to SetUpSetInt.
    if (kind == "ZNMsg.CopyUint") {
        uint32_t value = 0;
        if (ZefSucceeded(ZNGetDataBool(from.c_str(), &value)))
            SetUpSetInt(to.c_str(), int32_t(value));
        return;
    }
    // ZNMsg.CopyInt ends here, as would a kind that is neither of the two above.
    int32_t value = 0;
    if (ZefSucceeded(ZNGetDataInt(from.c_str(), &value)))
        SetUpSetInt(to.c_str(), value);
}

const char* FrontEndScopeName(int32_t scope)
{
    switch (scope) {
    case kGameScopeLocal:
        return "local";
    case kGameScopeLan:
        return "lan";
    case kGameScopeInternet:
        return "internet";
    default:
        return "unknown";
    }
}

// The names whose message carries a text: any other kind sent under one is refused, not read.
bool FrontEndTakesText(const std::string& n)
{
    static const std::set<std::string> names = {
        "FE.ChangeMenu",   "ZNMsg.KillMenuNamed",    "FE.DoMemCardWarning", "FE.ShowError",     "FE.ShowInfo",
        "FE.QueueError",   "FE.SetToolTip",          "FE.SetSwitch",        "FE.ClearSwitch",   "FE.RandomNumber",
        "FE.GetBrief",     "FE.StoreLand",           "FE.SetLanguage",      "ZNMsg.PlaySample", "ZNMsg.AnimDivide",
        "ZNMsg.SetUpGame", "ZNMsg.SetUpGameNoClear", "ZNMsg.StartGame",     "FE.GameTypes"};
    return names.count(n) != 0;
}

} // namespace

void FrontEndService::SetMenuFactory(MenuFactory factory)
{
    FrontEndMenuFactory() = std::move(factory);
}

void FrontEndService::SetEndHooks(const EndHooks& hooks)
{
    FrontEndEndHooks() = hooks;
}

FrontEndService::FrontEndService() : m_History(ZNGetMenuHistory()) {}

// End has its own once-only flag, so this does nothing when the clean-up message has already run
// it.
FrontEndService::~FrontEndService()
{
    End(false); // a service that never joined the task tree has no phase to hand on
}

void FrontEndService::SetGameType(const char* type)
{
    SetUpSetText("GameOver.GameType", type != nullptr ? type : "");
}

void FrontEndService::SetSubGameType(const char* type)
{
    SetUpSetText("GameOver.SubGameType", type != nullptr ? type : "");
}

std::string FrontEndService::CurrentMenu() const
{
    return FrontEndHeldText(m_CurrentMenu);
}

void FrontEndService::Initialise()
{
    m_History = ZNGetMenuHistory();
    (void)ZNGetDataResource("FE.NextMenu", &m_NextMenu);       // none: the last request is not published
    (void)ZNGetDataResource("FE.CurrentMenu", &m_CurrentMenu); // none: the current menu is not published
    // A name left over from an earlier front end could equal the top of the history, and
    // RequestNewMenu would then build no menu.
    FrontEndSetHeldText(m_CurrentMenu, "");
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetMouseCaptured(false);
    m_Interests.clear();
    // Room for all the names is reserved first so that the vector does not reallocate in the loop:
    // ZNRegisterInterest is given the address of a holder inside it.
    m_Interests.reserve(sizeof kFrontEndInterests / sizeof kFrontEndInterests[0]);
    for (const char* name : kFrontEndInterests) {
        m_Interests.push_back(Interest{name, MessageInterestHolder()});
        (void)ZNRegisterInterest(this, name, &m_Interests.back().Holder); // without the name nothing is heard
    }
    float speed = 0.0f;
    m_AnimSpeed = ZefSucceeded(ZNGetDataFloat("FE.AnimSpeed", &speed)) ? speed : 1.1f;
    m_Divide.Reset();
    s_PopUpLayer = 0;
    const FlowControlService* flow = FlowControlService::GetInstance();
    const bool inGame = flow != nullptr && flow->GetState() == kFlowInGame;
    // Menus over a running match use bin 0, the others bin 3. The backdrop and the menu entities
    // take their bin from this value, so it is set before either is made.
    s_MenuSceneBin = inGame ? 0 : 3;
    m_Scene = ZNMakeFrontEndScene();
    if (m_Scene) {
        if (SetUpInt("FE.ShowMenuBackdrop") != 0)
            m_Scene->ShowBackdrop(s_MenuSceneBin);
        XVector3 direction{0.0f, 0.0f, -1.0f};
        (void)ZNGetDataVector("ZNFE.LightDirection", &direction); // missing: straight into the screen
        m_Scene->SetLightDirection(direction);
        // A match's menus (the pause menu) go without the divide.
        if (!inGame)
            m_Divide.SetPlayer(m_Scene->BuildDivide());
    }
    if (flow != nullptr && flow->GetState() == kFlowMainMenu) {
        // The main menu's music and its items' sounds; the flow lets both banks go when it leaves.
        if (ZNAudioBanks* banks = ZNGetAudioBanks()) {
            // The banks are loaded before StartMusic, which plays a sound named like the first of
            // them.
            banks->LoadBank("mufronte");
            banks->LoadBank("sfxfront");
        }
        StartMusic();
    }
    m_MenuRequested = false;
    InputTranslationService::PublishControlNames();
    // The first menu is requested last, because building it uses the scene bin, the pop-up layer
    // and the interests set up above. It is whatever the history has on top.
    RequestNewMenu();
}

// Reached from the clean-up message with fromTree true and from the destructor with false; m_Ended
// lets the first call do the work. The loading screen comes up just for a service leaving the task
// tree while the application goes on running, so quitting does not bring it up.
void FrontEndService::End(bool fromTree)
{
    if (m_Ended)
        return;
    m_Ended = true;
    // The music, the last sample and the pictures (divide, mesh lights, backdrop) go first.
    StopMusic();
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (m_Sample != 0 && sounds != nullptr)
        sounds->ReleaseSound(m_Sample);
    m_Sample = 0;
    ZNReleaseShortSounds();
    m_Divide.SetPlayer(nullptr); // the scene that plays it goes next
    m_Divide.Reset();
    m_Scene.reset();
    const EndHooks& hooks = FrontEndEndHooks();
    // A hook that is set replaces the application's own check; the loading screen and the pause
    // below follow the same pattern.
    const bool running = hooks.IsAppRunning != nullptr ? hooks.IsAppRunning() : FrontEndAppRunning();
    if (fromTree && !ZNIsAppQuitting() && running) {
        if (hooks.ShowLoadingScreen != nullptr)
            (void)hooks.ShowLoadingScreen(); // already up: it stays
        else
            (void)ZNShowLoadingScreen(); // as above
    }
    ReleaseInstance();
    // Without sound there is nothing to hear out.
    for (uint32_t i = 0; sounds != nullptr && i < kEndAudioUpdates; ++i) {
        // The sound service is driven by hand because this loop blocks the caller: the wait comes
        // to kEndAudioUpdates times kEndAudioPauseMs milliseconds.
        sounds->Update();
        if (hooks.Pause != nullptr)
            hooks.Pause(kEndAudioPauseMs);
        else
            ZefSleepMilliseconds(kEndAudioPauseMs);
    }
    // With the list empty HandleMessage finds no match any more, so a late message goes straight
    // to the base class.
    m_Interests.clear();
    m_MenuResource = nullptr;
    m_CurrentMenu = nullptr;
    m_NextMenu = nullptr;
}

XDirectionalLight* FrontEndService::GetMeshLight(uint32_t key)
{
    return m_Scene ? m_Scene->GetMeshLight(key) : nullptr;
}

// The music starts at volume 0 with the fade's applied volume reset to match. The next
// UpdatePresentation sees that the setting differs from 0 and applies it at once, or takes the
// first fade step of 0.01 if Music.FadeIn has arrived. A handle of 0 means no music, so a second
// call does not start another.
void FrontEndService::StartMusic()
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    m_MusicFade.ResetApplied();
    if (sounds == nullptr || !GetAppData()->Music || m_Music != 0)
        return;
    m_Music = sounds->PlaySound("mufronte");
    if (m_Music != 0)
        sounds->SetVolume(m_Music, 0.0f);
}

void FrontEndService::StopMusic()
{
    if (m_Music == 0)
        return;
    if (ZNGameSounds* sounds = ZNGetGameSounds())
        sounds->ReleaseSound(m_Music);
    // Cleared even when the sound service is gone, so a later StartMusic is not held back by a
    // stale handle.
    m_Music = 0;
}

void FrontEndService::SetMusicPlaying(bool on)
{
    if (on)
        StartMusic();
    else
        StopMusic();
}

void FrontEndService::PlaySample(const char* name)
{
    ZNGameSounds* sounds = ZNGetGameSounds();
    if (sounds == nullptr)
        return;
    // One sample plays at a time: a new one releases the one before, whether or not it has ended.
    if (m_Sample != 0)
        sounds->ReleaseSound(m_Sample);
    m_Sample = sounds->PlaySound(name);
    float volume = 1.0f;
    if (m_Sample != 0 && ZefSucceeded(ZNGetDataFloat("Audio.Vol.Sfx", &volume)))
        sounds->SetVolume(m_Sample, volume);
}

void FrontEndService::UpdatePresentation()
{
    m_HighlightColour = m_Highlight.Step();
    // Asked every frame: the settings are found by name once.
    static std::vector<ZNDataHandle> sChannelVolumes = [] {
        // The handles are made in the order of kFrontEndVolumeChannels, because the loop below
        // uses one index for both lists.
        std::vector<ZNDataHandle> handles;
        for (const FrontEndVolumeChannel& channel : kFrontEndVolumeChannels)
            handles.emplace_back(channel.Setting);
        return handles;
    }();
    static ZNDataHandle sMusicVolume("Audio.Vol.Music");
    if (ZNGameSounds* sounds = ZNGetGameSounds()) {
        for (size_t i = 0; i < sChannelVolumes.size(); ++i) {
            float volume = 1.0f;
            // A setting that cannot be read leaves its channel at the volume it has.
            if (ZefSucceeded(sChannelVolumes[i].GetFloat(&volume)))
                sounds->SetChannelVolume(kFrontEndVolumeChannels[i].Channel, volume);
        }
    }
    float musicVolume = 1.0f;
    // Without a music setting the full volume counts as the target.
    if (ZefFailed(sMusicVolume.GetFloat(&musicVolume)))
        musicVolume = 1.0f;
    float volume = 0.0f;
    // Step is called even without music, since a fade advances with each call; the handle is
    // tested again before the volume is set.
    if (m_MusicFade.Step(musicVolume, m_Music != 0, &volume) && m_Music != 0)
        if (ZNGameSounds* sounds = ZNGetGameSounds())
            sounds->SetVolume(m_Music, volume);
    m_Divide.Update();
}

int32_t FrontEndService::Update(uint32_t)
{
    UpdatePresentation();
    m_MenuRequested = false;
    // Zero means that no request is waiting, and testing it first keeps the counter from wrapping
    // below zero. Set to 2 by FE.ResetMenu, it drops to 1 in the next update and fires in the one
    // after.
    if (m_MenuCountdown != 0 && --m_MenuCountdown == 0)
        RequestNewMenu();
    return 0;
}

// Brings the screen in line with the history: it compares the top with FE.CurrentMenu, finds the
// menu's record and builds an entity from it. An empty history clears the current name and builds
// nothing.
void FrontEndService::RequestNewMenu()
{
    std::string top;
    if (m_History != nullptr)
        (void)m_History->Top(&top); // an empty history asks for no menu
    const std::string current = CurrentMenu();
    FrontEndInfoLog() << "\nRequest NEW Menu " << top.c_str() << " (was " << current.c_str() << ")\r\n";
    if (top.empty()) {
        FrontEndSetHeldText(m_CurrentMenu, "");
        return;
    }
    // Asking again for the menu already shown must not build a second entity. A caller that wants
    // it rebuilt clears FE.CurrentMenu first, as FE.ResetMenu does.
    if (top == current)
        return;
    m_MenuRequested = true;
    if (ZefFailed(ZNGetDataResource(top.c_str(), &m_MenuResource)) || !m_MenuResource) {
        // Said, not passed over: the screen stays empty until the player leaves.
        ZefReportError(("FrontEndService: no bank holds the menu " + top + "\n").c_str());
        FrontEndSetHeldText(m_CurrentMenu, "");
        return;
    }
    XContainer* record = m_MenuResource->GetContainer();
    // The name may belong to a resource of another class, so the class is checked before the cast;
    // such a record builds no menu.
    if (record != nullptr && record->GetClass() != nullptr &&
        record->GetClass()->IsDerivedFrom(&ZNFE_MenuDescription::sClass)) {
        FrontEndInfoLog() << "\nCreate NEW Menu " << top.c_str() << " (was " << current.c_str() << ")\r\n";
        CreateMenuEntity(static_cast<ZNFE_MenuDescription*>(record), top);
        ++m_MenusCreated;
    }
    // With a pop-up layer set, FE.CurrentMenu keeps the name it had, so the new menu is not
    // published as the current one.
    if (s_PopUpLayer == 0)
        FrontEndSetHeldText(m_CurrentMenu, top);
    SetUpBroadcastText("FE.HighlightItem", "");
    // A damaged save game found at the start is told with the first menu, once.
    if (ZNTakeSaveGameDamageNotice()) {
        // The error is queued and the switch set, so the test right below announces it in this
        // same call.
        QueueUserError("FE.Error.SaveGameDamaged");
        SetUpSetInt("FE.ShowQueuedErrors", 1);
    }
    if (SetUpInt("FE.ShowQueuedErrors") != 0) {
        // The switch is cleared before the broadcast, so one setting of it announces the queue
        // once.
        SetUpSetInt("FE.ShowQueuedErrors", 0);
        SetUpBroadcastPlain("FE.ShowQueuedErrors");
    }
}

// Makes an entity through the installed factory, fills it from the description and adds it under
// this service, which is what lets SendToChildren reach it. A failure on the way is logged and the
// entity is dropped when the task pointer goes out of scope.
void FrontEndService::CreateMenuEntity(ZNFE_MenuDescription* description, const std::string& name)
{
    if (!FrontEndMenuFactory())
        return;
    ZefPtr<BaseTask> task = FrontEndMenuFactory()();
    auto* menu = dynamic_cast<FrontEndMenuEntity*>(task.Get());
    // The cast gives null both for a factory that returned nothing and for a task of another
    // class.
    if (menu == nullptr) {
        *ZefGetLog() << "FrontEndService: no menu entity was made for " << name.c_str() << "\n";
        return;
    }
    // Layer and scene bin are set before InitFromDescription, so they are in place while the menu
    // is built.
    menu->SetPopUpLayer(s_PopUpLayer);
    menu->SetSceneBin(s_MenuSceneBin);
    if (ZefFailed(menu->InitFromDescription(description))) {
        *ZefGetLog() << "FrontEndService: the menu " << name.c_str() << " could not be built\n";
        return;
    }
    menu->SetMenuName(name.c_str());
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr || tasks->AddTask(task.Get(), GetTaskId()) == kNoTask)
        *ZefGetLog() << "FrontEndService: the menu " << name.c_str() << " could not be added\n";
}

void FrontEndService::SendToChildren(const char* name, const char* text)
{
    MessageNameHandle handle(name);
    const int16_t id = handle.GetId(true);
    if (id == -1)
        return;
    // The message carries the pointer, not the characters, and itself lives on this stack; a child
    // that wants the text later has to copy it.
    PointerMessage message(uint16_t(id), reinterpret_cast<uintptr_t>(text));
    (void)SendMessageToChildren(&message); // a menu that refuses it stays as it is
}

// The order counts: the children hear the new name first, then it is published as FE.NextMenu and
// pushed, and RequestNewMenu comes last because it reads the top of the history. A request for
// "ZNFE.MainMenu" is redirected when the application data names another start menu.
void FrontEndService::ChangeMenu(const char* text)
{
    std::string name = text;
    if (name == "ZNFE.MainMenu" && !GetAppData()->StartMenuName.IsEmpty())
        name = GetAppData()->StartMenuName.c_str();
    // The selector part of the text goes to s_IncomingAnim; what remains is the plain name used
    // for the history and the resource lookup.
    name = ZNFE_SplitMenuSelector(name.c_str(), &s_IncomingAnim);
    SendToChildren("FE.ChangeMenu", name.c_str());
    FrontEndSetHeldText(m_NextMenu, name);
    if (name.size() > kMaxMenuNameLength) {
        *ZefGetLog() << "FE.ChangeMenu: the menu name " << name.substr(0, 40).c_str() << "... is too long\n";
        return;
    }
    if (m_History != nullptr)
        (void)m_History->Push(name.c_str()); // the history always answers S_OK
    RequestNewMenu();
}

void FrontEndService::PreviousMenu()
{
    const std::string next = FrontEndHeldText(m_NextMenu);
    std::string name = next;
    if (m_History != nullptr) {
        (void)m_History->Pop(&name); // a failing pop leaves the name as it was
        (void)m_History->Pop(&name);
    }
    if (name != next)
        SetUpBroadcastText("FE.ChangeMenu", name.c_str());
}

// Drops the top entry and makes the one below the current menu by name. No entity is built or
// removed here; FE.KillCurrentMenu pairs this with a FE.KillMenu to the children.
void FrontEndService::PopMenu()
{
    std::string name = FrontEndHeldText(m_NextMenu);
    if (m_History == nullptr)
        return;
    (void)m_History->Pop(&name); // nothing to drop: the top stays
    std::string top;
    if (ZefFailed(m_History->Top(&top)))
        return;
    // When the menu's resource is missing the current name is emptied, so a later RequestNewMenu
    // does not take that menu for one already shown.
    if (ZefSucceeded(ZNGetDataResource(top.c_str(), &m_MenuResource)) && m_MenuResource)
        FrontEndSetHeldText(m_CurrentMenu, top);
    else
        FrontEndSetHeldText(m_CurrentMenu, "");
}

void FrontEndService::ShowMessageBox(const char* textName, const char* popUp)
{
    // The text is stored before the pop-up is asked for, so it is in place when the pop-up is
    // created.
    SetUpSetText("FE.ErrorMessage", SetUpDisplayText(textName).c_str());
    // The log says what the player was told.
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "FrontEndService: " << popUp << " " << (textName != nullptr ? textName : "") << "\n";
    SetUpBroadcastText("ZNMsg.CreatePopUp", popUp);
}

// Adds to a ring: m_Back is the next free slot, m_Front the oldest entry and m_Count the number in
// use. With size 4, m_Back 3 and m_Count 2, the text goes to slot 3, m_Back wraps to 0 and m_Count
// becomes 3.
void FrontEndService::QueueUserError(const char* text)
{
    SetUpRecordEdit<StringQueue> queue("FE.UserErrors");
    if (!queue)
        return;
    const uint32_t size = queue->m_Size;
    const uint32_t slots = uint32_t(queue->m_Queue.GetCount());
    // A full queue, or one whose fields disagree with its entries, drops the error.
    if (size == 0 || size > slots || queue->m_Count >= size || queue->m_Back >= size)
        return;
    XString* entries = queue->m_Queue.Edit(slots);
    if (entries == nullptr)
        return;
    entries[queue->m_Back] = text != nullptr ? text : "";
    queue->m_Back = (queue->m_Back + 1) % size;
    queue->m_Count = queue->m_Count + 1;
}

namespace {

// The oldest queued user error; false when none is (or the queue's fields disagree).
bool FrontEndOldestError(std::string* text, bool pop)
{
    SetUpRecordEdit<StringQueue> queue("FE.UserErrors");
    if (!queue)
        return false;
    const uint32_t size = queue->m_Size;
    // The fields come from a data record, so they are checked against the real number of entries
    // before m_Front is used as an index.
    if (queue->m_Count == 0 || size == 0 || size > uint32_t(queue->m_Queue.GetCount()) || queue->m_Front >= size)
        return false;
    *text = queue->m_Queue[int32_t(queue->m_Front)].c_str();
    // Removing an entry moves the front and lowers the count; the text stays in its slot until it
    // is overwritten. With size 4 a front of 3 wraps to 0.
    if (pop) {
        queue->m_Front = (queue->m_Front + 1) % size;
        queue->m_Count = queue->m_Count - 1;
    }
    return true;
}

} // namespace

// Works in two steps: a language name is just remembered, and "NOW" applies it. "French" followed
// by "NOW" stores 3, for which SpeechBankFolderOf gives "vofrench". A remembered name that is not
// in the table changes nothing.
void FrontEndService::SetLanguage(const std::string& text)
{
    if (text != "NOW") {
        m_LanguageName = text;
        return;
    }
    for (uint32_t i = 0; i < sizeof kFrontEndLanguages / sizeof kFrontEndLanguages[0]; ++i) {
        if (m_LanguageName == kFrontEndLanguages[i]) {
            AppDataService::SetLanguage(i);
            SetUpSetInt("SAVE.Language", int32_t(i));
            return;
        }
    }
}

void FrontEndService::StoreLand(const std::string& text)
{
    const bool backup = text == "Backup";
    if (!backup && text != "Restore")
        return;
    for (const char* name : kFrontEndLandValues) {
        // "Backup" copies FE.Land.Time to BACKUP.FE.Land.Time, and "Restore" copies it back; the
        // other names work the same way.
        const std::string copy = std::string("BACKUP.") + name;
        const std::string source = backup ? std::string(name) : copy;
        const std::string destination = backup ? copy : std::string(name);
        DataResourceKind kind = kDRK_Undefined;
        // The source's kind chooses the copy: strings as text, the rest as integers. A source that
        // does not exist is skipped, and its destination keeps its value.
        if (ZefSucceeded(ZNGetDataType(source.c_str(), &kind)))
            FrontEndCopyValue(kind == kDRK_String ? "ZNMsg.CopyString" : "ZNMsg.CopyInt", source, destination);
    }
}

void FrontEndService::GetBrief(const std::string& text)
{
    if (text == "Empty") {
        SetUpSetText("FE.BriefText", " ");
        return;
    }
    XContainer* record = nullptr;
    // A missing record, or one that is not a LevelDetails, leaves the brief shown before in place.
    if (ZefFailed(ZNGetDataContainer(text.c_str(), &record)) || record == nullptr || record->GetClass() == nullptr ||
        !record->GetClass()->IsDerivedFrom(&LevelDetails::sClass))
        return;
    const XString& brief = static_cast<LevelDetails*>(record)->m_Brief;
    // The string made by SetUpDisplayText is a temporary that lives to the end of this statement,
    // long enough for the call that takes its characters.
    SetUpSetText("FE.BriefText", brief.IsEmpty() ? "No Text Available" : SetUpDisplayText(brief.c_str()).c_str());
}

// A check for the log: a mismatch is written as an error, but neither the scope nor the menu is
// changed.
void FrontEndService::AssertGameScope(int32_t expected)
{
    const int32_t actual = SetUpInt("Game.Scope");
    if (actual != expected)
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << "The game believes it is in a " << FrontEndScopeName(actual)
            << " game, the menu asserts we should be in a " << FrontEndScopeName(expected) << " game.\r\n";
    if (actual == kGameScopeLocal && GameBrowser::GetInstance() != nullptr)
        *ZefGetLogStream(kZefLogGameSet, kZefLogError) << "A local game has a non-NULL GameBrowser\r\n";
}

// The table is filled before the first page is shown. The step of 0 still passes through the
// clamp, so the opening page becomes 1 where page 0 is not offered.
void FrontEndService::InitStatsPages()
{
    m_StatsPage = 0;
    SetUpBroadcastText("FE.PopulateTable", "ZNPreRound");
    ShowStatsPage(0);
}

// Moves by step within first and last, swaps the page item and updates the two arrow switches.
// With three teams and first at 0, last is 3; a step of 1 from page 3 gives 4 and is clamped back
// to 3.
void FrontEndService::ShowStatsPage(int32_t step)
{
    static const char* const kPages[] = {"ZNFE.MatchStatsDetail.Team0", "ZNFE.MatchStatsDetail.Team1",
                                         "ZNFE.MatchStatsDetail.Team2", "ZNFE.MatchStatsDetail.Team3",
                                         "ZNFE.MatchStatsDetail.Team4"};
    // When GameTypeAllows("Quick") holds, page 0 is left out and last is at least 1, even with no
    // teams counted.
    const int32_t first = GameTypeAllows("Quick") ? 1 : 0;
    int32_t last = SetUpInt("ZNFE.NumTeamsInMatch");
    // Pages exist for at most four teams and the summary.
    last = last < first ? first : last > 4 ? 4 : last;
    // The old page is taken away before m_StatsPage changes, since its name is found by that
    // index.
    if (m_StatsPage >= 0 && m_StatsPage <= 4)
        SetUpBroadcastText("ZNMsg.RemoveItem", kPages[m_StatsPage]);
    int32_t page = m_StatsPage + step;
    m_StatsPage = page < first ? first : page > last ? last : page;
    {
        MessageNameHandle handle("ZNMsg.AddItem");
        ZNBroadcastMessage<TwoTextMessage>(handle, kPages[m_StatsPage], "ZNFE.WinMatch");
    }
    // An arrow is off at its end of the range; with a single page both are off.
    SetUpSetInt("ZNFE.EnableTeamPageNext", m_StatsPage != last ? 1 : 0);
    SetUpSetInt("ZNFE.EnableTeamPagePrev", m_StatsPage != first ? 1 : 0);
}

void FrontEndService::NextStatsPage()
{
    ShowStatsPage(1);
}

void FrontEndService::PreviousStatsPage()
{
    ShowStatsPage(-1);
}

// Starting takes two calls. A game type, or "NextRound", leads to the ZNFE.PreStart menu; "NOW"
// then starts the game with the type stored in GameOver.GameType. A type without a branch of its
// own, such as "Quick", goes straight on to the two closing broadcasts.
void FrontEndService::StartGame(const char* argument)
{
    const std::string arg = argument != nullptr ? argument : "";
    SetUpSetText("ZND.StoryMovie", "");
    if (arg == "NextRound") {
        // This keeps GameOver.RoundNumber when "NOW" follows for a Multiplayer or Network game.
        s_NewMatch = false;
        SetUpBroadcastText("FE.ChangeMenu", "ZNFE.PreStart");
        return;
    }
    if (arg != "NOW") {
        SetGameType(arg.c_str());
        SetUpBroadcastText("FE.ChangeMenu", "ZNFE.PreStart");
        return;
    }
    const std::string type = SetUpText("GameOver.GameType");
    // Without a stored type nothing is started, and the statistics are not cleared either.
    if (type.empty())
        return;
    SetUpBroadcastText("ZNMsg.SetupData", "ClearStats");
    if (type == "Multiplayer" || type == "Network") {
        // The round number goes back to 0 for a new match; after "NextRound" it continues.
        if (s_NewMatch)
            SetUpSetInt("GameOver.RoundNumber", 0);
        SetGameType(type.c_str());
        if (type == "Multiplayer")
            SetUpBroadcastText("FE.SetLevel", "");
    } else if (type == "Tutorial" || type == "Challenge") {
        SetUpSetInt("GameOver.RoundNumber", 0);
        SetGameType(type.c_str());
        SetSubGameType("");
        SetUpSetText("ZND.Level.TimeOfDay", "");
        SetUpBroadcastText("FE.SetLevel", "");
    } else if (type == "QuickStart" || type == "QuickStartHvC" || type == "QuickStartHvH" ||
               type == "QuickStartHvHvH" || type == "QuickStartHvHvHvH") {
        MissionService* missions = MissionService::GetInstance();
        if (missions == nullptr)
            return;
        // The set-up is cleared before the mission command fills it, and the type becomes "Quick"
        // last. The command still gets the original name, because type is a copy and not the
        // stored value.
        FlowControlService::SetUpGame("ClearGame", true);
        missions->RunSetUpCommand(type.c_str(), nullptr);
        SetGameType("Quick");
        SetSubGameType("");
    } else if (type == "Story") {
        SetUpSetInt("GameOver.RoundNumber", 0);
        SetUpSetText("ZND.Level.TimeOfDay", "");
    }
    // Set again after a start, so the next one counts as a new match unless "NextRound" comes
    // first.
    s_NewMatch = true;
    SetUpBroadcastPlain("Input.Stop");
    SetUpBroadcastPlain("GameLogic.StartGame");
}

void FrontEndService::HandleNamed(const std::string& n, TaskMessage* message)
{
    // A name that carries no text reads as the empty text; one that does, sent as another kind, is
    // refused (the accessor logs it) and not acted on.
    static const char* const kNoText = "";
    const char* text = kNoText;
    // The text is fetched for the listed names alone; a null result means the message was of
    // another kind, and the whole request is dropped.
    if (FrontEndTakesText(n) && (text = ZefMessageTextEmptyIfNull(message)) == nullptr)
        return;
    std::string first;
    std::string second;
    if (n == "FE.ChangeMenu") {
        ChangeMenu(text);
    } else if (n == "FE.PreviousMenu") {
        PreviousMenu();
    } else if (n == "FE.PopMenu") {
        PopMenu();
    } else if (n == "FE.KillCurrentMenu") {
        // The history is popped by a broadcast, which this service hears as FE.PopMenu, while the
        // children are told directly to close.
        SetUpBroadcastPlain("FE.PopMenu");
        SendToChildren("FE.KillMenu", "");
    } else if (n == "ZNMsg.KillMenuNamed") {
        if (m_History != nullptr)
            (void)m_History->Remove(text); // a name not in the history: nothing to remove
    } else if (n == "FE.ResetMenu") {
        SendToChildren("FE.KillMenu", "");
        // The menu is gone: the countdown's request must not take it for the current one, or
        // the reset would leave the screen empty.
        FrontEndSetHeldText(m_CurrentMenu, "");
        s_IncomingAnim = -1;
        // The new menu is requested in the second update from now, not in this call, after the
        // children have been sent FE.KillMenu.
        m_MenuCountdown = 2;
    } else if (n == "FE.DoMemCardWarning") {
        // The name is copied so that it does not depend on the message's own storage while the
        // broadcast runs.
        const std::string copy = text;
        SetUpBroadcastText("FE.ChangeMenu", copy.c_str());
    } else if (n == "FE.CreateMouse") {
        TaskManager* tasks = ZefGetTaskManager();
        // A second request keeps a mouse that is still alive. The stored id alone is not enough,
        // since the task may have been removed meanwhile, so the task manager is asked too.
        if (m_MouseTask == kNoTask || tasks == nullptr || tasks->GetTask(m_MouseTask) == nullptr)
            m_MouseTask = ZNCreateTaskByClassName("MouseEntity", GetTaskId(), "FrontEndService");
    } else if (n == "FE.DeleteMouse") {
        TaskManager* tasks = ZefGetTaskManager();
        if (m_MouseTask != kNoTask && tasks != nullptr && tasks->GetTask(m_MouseTask) != nullptr)
            tasks->RemoveTask(m_MouseTask);
        // Forgotten in any case, so the next FE.CreateMouse makes a new task.
        m_MouseTask = kNoTask;
    } else if (n == "FE.ShowError") {
        m_ErrorText = text;
        ShowMessageBox(m_ErrorText.c_str(), "ZNFEP.DisplayError");
    } else if (n == "FE.ShowInfo") {
        const std::string copy = text;
        ShowMessageBox(copy.c_str(), "ZNFEP.DisplayInfo");
    } else if (n == "FE.QueueError") {
        QueueUserError(text);
    } else if (n == "FE.ShowQueuedErrors") {
        std::string oldest;
        // The oldest error is read but left in the queue; FE.HideError takes it out once the
        // player closes the box.
        if (FrontEndOldestError(&oldest, false))
            SetUpBroadcastText("FE.ShowError", oldest.c_str());
    } else if (n == "FE.HideError") {
        // Removes the oldest entry and then asks for the queue again, so waiting errors appear one
        // after another until FrontEndOldestError finds none.
        std::string oldest;
        (void)FrontEndOldestError(&oldest, true);
        m_ErrorText.clear();
        SetUpBroadcastPlain("FE.ShowQueuedErrors");
    } else if (n == "FE.SetToolTip") {
        SetUpSetText("FE.ToolTip", SetUpDisplayText(text).c_str());
    } else if (n == "FE.SetSwitch") {
        SetUpSetInt(text, 1);
    } else if (n == "FE.ClearSwitch") {
        // The value's kind is kept: integers become 0 and strings empty, while other kinds and
        // unknown names are left alone.
        DataResourceKind kind = kDRK_Undefined;
        if (ZefSucceeded(ZNGetDataType(text, &kind))) {
            if (kind == kDRK_Int32 || kind == kDRK_Uint32)
                SetUpSetInt(text, 0);
            else if (kind == kDRK_String)
                SetUpSetText(text, "");
        }
    } else if (n == "ZNMsg.SetDataResource") {
        if (ZNReadTwoTexts(message, &first, &second))
            (void)ZNFE_SetDataFromText(first.c_str(), second.c_str()); // refused: logged there, nothing written
    } else if (n == "ZNMsg.CopyString" || n == "ZNMsg.CopyUint" || n == "ZNMsg.CopyInt") {
        if (ZNReadTwoTexts(message, &first, &second))
            FrontEndCopyValue(n, first, second);
    } else if (n == "FE.RandomNumber") {
        // The kind is checked first, so a random number does not end up in a text or another
        // non-integer value.
        DataResourceKind kind = kDRK_Undefined;
        if (ZefSucceeded(ZNGetDataType(text, &kind)) && (kind == kDRK_Int32 || kind == kDRK_Uint32))
            SetUpSetInt(text, int32_t(ZefGraphicsRandom()));
    } else if (n == "FE.GetBrief") {
        GetBrief(text);
    } else if (n == "FE.StoreLand") {
        StoreLand(text);
    } else if (n == "FE.SetLanguage") {
        SetLanguage(text);
    } else if (n == "FE.PCSave") {
        if (ZefFailed(ZNWriteSaveGame()))
            *ZefGetLog() << "FE.PCSave: the save game was not written\n";
    } else if (n == "ZNMsg.PlaySample") {
        PlaySample(text);
    } else if (n == "Music.FadeIn") {
        m_MusicFade.StartFadeIn();
    } else if (n == "ZNMsg.AnimDivide") {
        m_Divide.Request(text);
    } else if (n == "ZNMsg.PlayStoryMovie") {
        StopMusic();
        // The layer is saved before it is replaced, so FE.MoviePlayingComplete can put it back.
        // Menus created in between get kStoryMovieLayer. The music stopped here is not started
        // again by that message.
        s_SavedPopUpLayer = s_PopUpLayer;
        s_PopUpLayer = kStoryMovieLayer;
    } else if (n == "FE.MoviePlayingComplete") {
        s_PopUpLayer = s_SavedPopUpLayer;
        s_SavedPopUpLayer = 0;
    } else if (n == "ZNMsg.Match.TeamStats.Next") {
        NextStatsPage();
    } else if (n == "ZNMsg.Match.TeamStats.Prev") {
        PreviousStatsPage();
    } else if (n == "ZNMsg.Match.TeamStats.Init") {
        InitStatsPages();
    } else if (n == "ZNMsg.ASSERT.GameScope") {
        if (const IntMessage* scope = ZefMessageAs<IntMessage>(message))
            AssertGameScope(scope->GetValue());
    } else if (n == "ZNMsg.SetUpGame" || n == "ZNMsg.SetUpGameNoClear") {
        const std::string copy = text;
        // Both names share this call; the flag is true for ZNMsg.SetUpGame and false for the
        // NoClear form.
        FlowControlService::SetUpGame(copy.c_str(), n == "ZNMsg.SetUpGame");
    } else if (n == "ZNMsg.StartGame") {
        const std::string copy = text;
        StartGame(copy.c_str());
    } else if (n == "FE.GameTypes") {
        SetGameType(text);
    } else if (n == "FE.ResetRoundCount") {
        SetUpSetInt("GameOver.RoundNumber", 0);
    }
}

// Initialisation goes to the base class first, and if that fails Initialise does not run. For
// other messages this service acts first and the base class follows, so End has finished before
// the base class sees the clean-up message.
ZefResult FrontEndService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        End(true);
    } else {
        // A message matches one registered name at most, so the search ends there. Messages that
        // match none pass on to the base class unchanged.
        for (Interest& interest : m_Interests) {
            if (ZNIsInterestMessage(message, interest.Holder)) {
                HandleNamed(interest.Name, message);
                break;
            }
        }
    }
    return Service::HandleMessage(message);
}
