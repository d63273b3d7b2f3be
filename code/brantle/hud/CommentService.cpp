/*
 * Turns game messages into queued comment lines. HandleMessage deals with the cut-scene switches
 * itself and passes the rest to HandleEvent, which picks a text and gives it to AddComment to be
 * split and queued. Plain lines wait with their times in one pair of queues, animated lines with
 * their clip names in another, and the Pop methods hand them out. Three flags steer this: subtitle
 * mode chooses the display and mutes game events, suspension stops ShowNow, and default commentary
 * gates many of the event comments. Initialise must register the interests before any event can
 * match.
 */
#include "code/brantle/hud/CommentService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/hud/CommentLineSplit.h"
#include "code/brantle/hud/SubtitleGraphicEntity.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(CommentService, Entity)

namespace {

// Holds the instance constructed last; GetInstance gives null before the first one and after that
// one is destroyed.
CommentService* s_CommentService = nullptr;

// Each value indexes both kCommentMessages and m_Interests, so the two lists must keep the same
// order. Position matters too: HandleMessage sends everything from kCM_ScriptText on to
// HandleEvent, and mutes everything from kCM_CrateText on during a cut-scene.
enum CommentMessage : int32_t
{
    kCM_SubtitlesOn,
    kCM_Ready,
    kCM_SubtitlesOff,
    kCM_ScriptText,
    kCM_DebugText,
    kCM_Clear,
    kCM_NoDefault,
    kCM_EnableDefault,
    kCM_TimedText,
    kCM_CrateText,
    kCM_Win,
    kCM_Draw,
    kCM_LandDeath,
    kCM_WaterDeath,
    kCM_WeaponSelected,
    kCM_FuseBounceChanged,
    kCM_ApplyLightside,
    kCM_NewWeaponAvail,
    kCM_WeaponCrate,
    kCM_MysteryCrate,
    kCM_UtilityCrate,
    kCM_HealthCrate,
    kCM_TurnStarted,
    kCM_ActivateSuddenDeath,
    kCM_Poison,
    kCM_Radiation,
    kCM_TurnEnded,
    kCM_ScalesOfJustice,
    kCM_BaseballBat,
    kCM_SuddenDeath,
    kCM_Taunt,
};

constexpr const char* kCommentMessages[CommentService::kInterestCount] = {
    "EFMV.Subtitles.On",
    "EFMV.Ready",
    "EFMV.Subtitles.Off",
    "CommentaryPanel.ScriptText",
    "CommentaryPanel.DebugText",
    "Commentary.Clear",
    "Commentary.NoDefault",
    "Commentary.EnableDefault",
    "CommentaryPanel.TimedText",
    "CommentaryPanel.CrateText",
    "GameLogic.Win",
    "GameLogic.Draw",
    "Grib.LandDeath",
    "Grib.WaterDeath",
    "Weapon.Selected",
    "Weapon.FuseBounceChanged",
    "Grib.ApplyLightside",
    "Comment.NewWeaponAvail",
    "Comment.WeaponCrateSpawn",
    "Comment.MysteryCrateSpawn",
    "Comment.UtilityCrateSpawn",
    "Comment.HealthCrateSpawn",
    "GameLogic.Turn.Started",
    "GameLogic.ActivateSuddenDeath",
    "Comment.Poison",
    "Comment.Radiation",
    "GameLogic.Turn.Ended",
    "Weapon.ApplyScalesOfJustice",
    "Comment.BaseballBat",
    "Comment.SuddenDeath",
    "Comment.Taunt",
};

// The number of texts in each kill list, by the number of kills (index 0 unused).
constexpr uint32_t kCommentKillTexts[16] = {0, 18, 11, 9, 5, 6, 8, 5, 6, 8, 4, 6, 4, 3, 5, 5};
// The draw list repeats some texts and never picks the second and the sixth.
constexpr uint32_t kCommentDrawTexts[10] = {1, 3, 3, 4, 5, 5, 7, 8, 9, 10};
// Indices are compared as unsigned against this, so -1 becomes a huge number and one test rejects
// both negative and too large values.
constexpr int32_t kCommentGribs = 16;
constexpr uint32_t kCommentSicknessDraws = 17; // a bound on redrawing missing texts

int32_t CommentMessageInt(const TaskMessage* message)
{
    // A message of another type gives -1, which GribName and TeamName turn into an empty name.
    const auto* number = ZefMessageAs<IntMessage>(message);
    return number != nullptr ? number->GetValue() : -1;
}

// The text used as a format with one name: the first "%s" takes the name, "%%" is a percent sign,
// and anything else stays as it is written (a text of the data is never handed to printf).
std::string CommentFormat(const std::string& format, const char* name)
{
    // With the name "Red", "%s wins %s 100%%" becomes "Red wins  100%": the second "%s" is
    // dropped, not filled.
    std::string out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // Tested before "%s" and skipped as a pair, so "%%s" comes out as a plain "%s". A percent
        // sign at the very end has no partner and is copied.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (!used && name != nullptr)
                out += name;
            used = true;
            ++i;
        } else
            out += format[i];
    }
    return out;
}

bool CommentGribActive(int32_t grib)
{
    const GribDataContainer* d = uint32_t(grib) < uint32_t(kCommentGribs) ? ZNGetGribData(grib) : nullptr;
    return d != nullptr && d->GetActive();
}

} // namespace

CommentService::CommentService()
{
    s_CommentService = this;
}

CommentService::~CommentService()
{
    // Does nothing if the clean-up message has already removed the display, as the task id is then
    // kNoTask.
    RemoveDisplay();
    // A newer instance may have taken the pointer, and it must not be cleared by an older one
    // going away.
    if (s_CommentService == this)
        s_CommentService = nullptr;
}

CommentService* CommentService::GetInstance()
{
    return s_CommentService;
}

int32_t CommentService::Update(uint32_t)
{
    return -1; // everything happens in the message handler
}

ZefResult CommentService::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        RemoveDisplay();
        return Entity::HandleMessage(message);
    }
    // The cut-scene messages come first; one message matches at most one of them.
    if (ZNIsInterestMessage(message, m_Interests[kCM_SubtitlesOn])) {
        // From here until "EFMV.Ready" there is no display. The mode is set now because
        // CreateDisplay reads it then to choose the class.
        m_SubtitleMode = true;
        m_Suspended = true;
        RemoveDisplay();
        ClearLines();
    }
    if (ZNIsInterestMessage(message, m_Interests[kCM_Ready])) {
        m_Suspended = false;
        CreateDisplay();
    }
    if (ZNIsInterestMessage(message, m_Interests[kCM_SubtitlesOff])) {
        // Leaving a cut-scene waits for "EFMV.Ready" in the same way, and the display made then is
        // the commentary box.
        m_Suspended = true;
        m_SubtitleMode = false;
        RemoveDisplay();
        ClearLines();
    }
    for (int32_t which = kCM_ScriptText; which < kInterestCount; ++which)
        if (ZNIsInterestMessage(message, m_Interests[which])) {
            // Muted events never reach HandleEvent, so a death during a cut-scene is not added to
            // the turn's kills either.
            if (which >= kCM_CrateText && m_SubtitleMode)
                break; // during a cut-scene only the script's own lines show
            if (HandleEvent(which, message))
                return S_OK;
            break;
        }
    return Entity::HandleMessage(message);
}

void CommentService::Initialise()
{
    m_KillsThisTurn = 0;
    m_CrateBlock = 0;
    for (int32_t i = 0; i < kInterestCount; ++i)
        if (ZefFailed(ZNRegisterInterest(this, kCommentMessages[i], &m_Interests[i])))
            m_Interests[i] = MessageInterestHolder(); // that event then goes without a comment
    m_SubtitleMode = false;
    m_DefaultCommentary = true;
    m_Suspended = false;
    CreateDisplay();
    TaskManager* tasks = ZefGetTaskManager();
    ZefClass* graphic = ZefFindClassByName("CommentGraphicEntity");
    // The class is found by name, so its base is checked before the cast. Without this graphic the
    // animated queue is not drained here and fills up to its limit.
    if (tasks != nullptr && graphic != nullptr && graphic->IsDerivedFrom(&BaseTask::sClass)) {
        ZefPtr<BaseTask> made(static_cast<BaseTask*>(graphic->CreateInstance()));
        if (made)
            m_CommentGraphic = tasks->AddTask(made.Get(), GetTaskId());
    }
}

void CommentService::CreateDisplay()
{
    TaskManager* tasks = ZefGetTaskManager();
    ZefClass* display = ZefFindClassByName(m_SubtitleMode ? "SubtitleGraphicEntity" : "CommentaryBoxGraphicEntity");
    if (tasks == nullptr || display == nullptr || !display->IsDerivedFrom(&BaseTask::sClass))
        return;
    // Done only once the new class is known to exist, so a failed lookup above leaves the present
    // display running.
    RemoveDisplay(); // one display at a time
    ZefPtr<BaseTask> made(static_cast<BaseTask*>(display->CreateInstance()));
    if (made)
        m_DisplayTask = tasks->AddTask(made.Get(), GetTaskId());
}

void CommentService::RemoveDisplay()
{
    TaskManager* tasks = ZefGetTaskManager();
    // The display is kept as an id and looked up again, since its task may have ended by itself;
    // the id is cleared whether or not the task is found.
    BaseTask* task = tasks != nullptr && m_DisplayTask != kNoTask ? tasks->GetTask(m_DisplayTask) : nullptr;
    if (task != nullptr)
        (void)task->RemoveTask(); // already going: nothing more to do
    m_DisplayTask = kNoTask;
}

void CommentService::ClearLines()
{
    // Both queues are emptied together because they are matched by position. Animated lines are
    // kept, so a pending sudden death comment survives.
    m_Lines.clear();
    m_Times.clear();
}

void CommentService::ShowNow(const std::string& text)
{
    // AddComment does not look at this flag, so ordinary comments still queue up while suspended.
    if (m_Suspended)
        return;
    ClearLines();
    AddComment(text, 0, nullptr);
    // CreateDisplay removes the old display as well, but only after finding the new class; this
    // call takes it away even when that fails.
    RemoveDisplay();
    CreateDisplay();
}

void CommentService::ClearSubtitles()
{
    if (!m_SubtitleMode)
        return;
    ClearLines();
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr && m_DisplayTask != kNoTask ? tasks->GetTask(m_DisplayTask) : nullptr;
    // The class is checked before the cast. The display is hidden rather than removed, so it stays
    // in place for the next subtitle.
    if (task != nullptr && task->GetClass()->IsDerivedFrom(&SubtitleGraphicEntity::sClass))
        static_cast<SubtitleGraphicEntity*>(task)->Hide();
}

void CommentService::AddComment(const std::string& text, uint32_t displayTime, const char* animationName)
{
    // Outside cut-scenes a marker goes ahead of each comment, into the same queue as its lines, so
    // that a reader can tell two comments apart.
    if (!m_SubtitleMode)
        Enqueue(kPageMarker, 0, animationName);
    float width = 300.0f, scale = 18.0f;
    if (animationName != nullptr) {
        // The split uses the same font size key as CommentGraphicEntity, so that lines are
        // measured at the size they are drawn; a different value here would make them too long or
        // too short.
        width = ZNDataFloatOr("HUD.Comment.PixelWidth", 256.0f);
        scale = ZNDataFloatOr("HUD.Comment.Fontsize", 20.0f);
    } else if (m_SubtitleMode) {
        width = 600.0f;
        scale = 20.0f;
    }
    std::vector<std::string> lines;
    // The split has to stand first in the condition: it fills the list, and with the two tests
    // swapped a comment with its own time would yield no lines.
    if (CommentSplitLines(text, width, scale, CommentFontMeasure(), &lines) && displayTime == 0)
        displayTime = 1200;
    for (const std::string& line : lines)
        Enqueue(line, displayTime, animationName);
}

void CommentService::Enqueue(const std::string& line, uint32_t displayTime, const char* animationName)
{
    if (animationName != nullptr) {
        // A full queue drops the new line and keeps the old ones, so a long comment can lose its
        // end. Animated lines carry no time, and their displayTime is ignored.
        if (m_Animated.size() < kMostQueuedLines)
            m_Animated.emplace_back(line, animationName);
        return;
    }
    if (m_Lines.size() >= kMostQueuedLines)
        return;
    m_Lines.push_back(line);
    // A time of 0 means the default of 1200, which also goes to the page marker. Text and time are
    // pushed together to keep the two queues the same length.
    m_Times.push_back(displayTime != 0 ? displayTime : 1200);
}

bool CommentService::PopLine(std::string* text, uint32_t* displayTime)
{
    // On false neither output is touched, so callers must check the result before using them.
    if (m_Lines.empty() || m_Times.empty())
        return false;
    *text = std::move(m_Lines.front());
    *displayTime = m_Times.front();
    m_Lines.pop_front();
    m_Times.pop_front();
    return true;
}

bool CommentService::PopAnimatedLine(std::string* text, std::string* animationName)
{
    // Unlike PopLine this gives a clip name in place of a time. CommentGraphicEntity calls it up
    // to three times for a page: marker, first line and second line.
    if (m_Animated.empty())
        return false;
    *text = std::move(m_Animated.front().first);
    *animationName = std::move(m_Animated.front().second);
    m_Animated.pop_front();
    return true;
}

std::string CommentService::Text(const char* textId)
{
    const char* text = nullptr;
    (void)ZNGetDataString(textId, &text); // missing: the accessor's own error text
    // Returned as a copy, because a later lookup may reuse the buffer behind the pointer.
    return text != nullptr ? text : "";
}

const char* CommentService::GribName(int32_t grib)
{
    const GribDataContainer* d = uint32_t(grib) < uint32_t(kCommentGribs) ? ZNGetGribData(grib) : nullptr;
    return d != nullptr ? d->GetName().c_str() : ""; // a slot that is not there has no name
}

const char* CommentService::TeamName(int32_t team)
{
    const TeamDataContainer* d = team >= 0 ? ZNGetTeamData(team) : nullptr;
    return d != nullptr ? d->GetName().c_str() : "";
}

void CommentService::Comment(const char* prefix, uint32_t count, const char* name, const char* animation)
{
    char id[64];
    // Texts are numbered from 1, so the prefix "Comment.Crate" with a count of 19 gives
    // "Comment.Crate.1" to "Comment.Crate.19". The count must not be 0, as it is the divisor.
    std::snprintf(id, sizeof id, "%s.%u", prefix, unsigned(Random() % count + 1));
    const std::string text = Text(id);
    // A null name leaves the text exactly as written, percent signs included; an empty name still
    // formats it and removes the "%s".
    AddComment(name != nullptr ? CommentFormat(text, name) : text, 0, animation);
}

bool CommentService::CrateBlocked()
{
    const TaskManager* tasks = ZefGetTaskManager();
    const int64_t now = tasks != nullptr ? int64_t(tasks->GetCurrentTime()) : 0;
    // One crate comment silences all four crate kinds for a second. After one at 5000 the block is
    // 6000, so a crate at 6000 is still silent and one at 6001 speaks.
    if (int64_t(m_CrateBlock) >= now)
        return true;
    m_CrateBlock = int32_t(now + 1000);
    return false;
}

bool CommentService::HandleEvent(int32_t which, const TaskMessage* message)
{
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    // The case decides whether this matters: script lines, weapon names and a few others show even
    // when default commentary is off.
    const bool gated = m_DefaultCommentary;
    switch (which) {
    case kCM_ScriptText:
        CommentScript(false);
        break;
    case kCM_DebugText: {
        const AppData* app = ZNPeekAppData();
        const char* text = ZefMessageText(message);
        if (app != nullptr && app->ShowDebugInfo && text != nullptr)
            AddComment(text, 0, nullptr);
        break;
    }
    case kCM_Clear:
        ClearLines();
        break;
    case kCM_NoDefault:
        m_DefaultCommentary = false;
        break;
    case kCM_EnableDefault:
        m_DefaultCommentary = true;
        break;
    case kCM_TimedText:
        CommentScript(true);
        break;
    case kCM_CrateText:
        if (gated) {
            static constexpr const char* kPickups[3] = {"Pickup1", "Pickup2", "Pickup3"};
            const char* text = nullptr;
            (void)ZNGetDataString("CommentaryPanel.Comment", &text);
            // The value is shown as it is, while CommentScript treats the same key as the id of
            // another text.
            AddComment(text != nullptr ? text : "", 0, kPickups[Random() % 3]);
        }
        break;
    case kCM_Win:
        if (gated)
            Comment("Comment.TeamWin", 5, TeamName(CommentMessageInt(message)));
        break;
    case kCM_Draw:
        if (gated)
            CommentDraw();
        break;
    case kCM_LandDeath:
    case kCM_WaterDeath:
        // Counted before CommentDeath checks the default commentary flag, so the turn's total is
        // right even if commentary is switched back on before the turn ends.
        ++m_KillsThisTurn;
        if (which == kCM_LandDeath)
            CommentDeath(CommentMessageInt(message), "Comment.LandDeath", 39);
        else
            CommentDeath(CommentMessageInt(message), "Comment.WaterDeath", 11);
        break;
    case kCM_WeaponSelected:
    case kCM_FuseBounceChanged:
        CommentWeapon();
        break;
    case kCM_ApplyLightside:
        AddComment(CommentFormat(Text("Text.ApplyLightside"), GribName(CommentMessageInt(message))), 0, nullptr);
        break;
    case kCM_NewWeaponAvail:
        if (gated)
            Comment("Comment.Reinforce", 4, TeamName(ZNDataIntOr("CurrentTeamIndex", -1)));
        break;
    case kCM_WeaponCrate:
        // The gate is tested first because CrateBlocked starts a new block when it returns false;
        // a muted crate must not silence a later one.
        if (gated && !CrateBlocked())
            Comment("Comment.Crate", 19, nullptr);
        break;
    case kCM_MysteryCrate:
        if (gated && !CrateBlocked())
            Comment("Comment.Mystery", 5, nullptr);
        break;
    case kCM_UtilityCrate:
        if (gated && !CrateBlocked())
            Comment("Comment.Utility", 10, nullptr);
        break;
    case kCM_HealthCrate:
        if (gated && !CrateBlocked())
            Comment("Comment.Health", 9, nullptr);
        break;
    case kCM_TurnStarted:
        if (gated && uint32_t(active) < uint32_t(kCommentGribs))
            Comment("Comment.StartTurn", 17, GribName(active));
        break;
    case kCM_ActivateSuddenDeath:
        if (gated) {
            const uint32_t pick = Random() % 7;
            char id[32];
            std::snprintf(id, sizeof id, "Comment.Sdeath.%u", unsigned(pick + 1));
            // Picks 0 to 5 use the numbered texts 1 to 6, so a pick of 2 shows "Comment.Sdeath.3";
            // pick 6 uses the separate "Comment.SuddenDeath".
            AddComment(Text(pick == 6 ? "Comment.SuddenDeath" : id), 0, "SuddenDeath");
        }
        break;
    case kCM_Poison:
        if (gated)
            CommentPoison(CommentMessageInt(message));
        break;
    case kCM_Radiation:
        if (gated)
            Comment("Comment.Radiation", 7, nullptr);
        break;
    case kCM_TurnEnded:
        // Called without the gate because the kill count must be reset at each turn's end; the
        // method checks the flag itself.
        CommentTurnEnd();
        break;
    case kCM_ScalesOfJustice: {
        char id[32];
        std::snprintf(id, sizeof id, "Comment.Scales.%u", unsigned(Random() % 6 + 1));
        const std::string text = Text(id);
        // A text without a name can be shown at any time; one that needs a name is dropped when
        // there is no valid active Grib.
        if (text.find("%s") == std::string::npos)
            AddComment(text, 0, nullptr);
        else if (uint32_t(active) < uint32_t(kCommentGribs))
            AddComment(CommentFormat(text, GribName(active)), 0, nullptr);
        break;
    }
    case kCM_BaseballBat:
        Comment("Comment.Baseball", 6, nullptr);
        break;
    case kCM_SuddenDeath:
        Comment("Comment.Sdeath", 6, nullptr, "SuddenDeath");
        break;
    case kCM_Taunt:
        if (gated) {
            char id[16];
            std::snprintf(id, sizeof id, "Taunt%u", unsigned(Random() % 13 + 1));
            AddComment(Text(id), 0, nullptr);
        }
        break;
    default:
        // Each value from kCM_ScriptText on has a case above. A message added without one would
        // end here and go on to Entity::HandleMessage.
        return false;
    }
    return true;
}

void CommentService::CommentScript(bool timed)
{
    const char* scriptId = nullptr;
    // Two lookups are chained: the panel's value is the id of a text, and that id gives the words
    // to show. If the second fails, the id itself is shown behind an error label.
    const bool named = ZefSucceeded(ZNGetDataString("CommentaryPanel.Comment", &scriptId)) && scriptId != nullptr;
    const std::string name = named ? std::string(scriptId) : std::string(); // the next lookup reuses the buffer
    const char* text = nullptr;
    const std::string shown = ZefSucceeded(ZNGetDataString(name.c_str(), &text)) && text != nullptr
                                  ? std::string(text)
                                  : "** INVALID STRING ID: " + name;
    // An untimed line passes 0 and gets the default of 1200 in Enqueue, and so does a delay that
    // is set to 0.
    AddComment(shown, timed ? ZNDataUintOr("CommentaryPanel.Delay", 1000) : 0u, nullptr);
}

void CommentService::CommentDraw()
{
    char id[32];
    // The draw picks a slot of the table and not a text number, so texts 3 and 5, listed twice,
    // come up twice as often as the others.
    std::snprintf(id, sizeof id, "Comment.Draw.%u", unsigned(kCommentDrawTexts[Random() % 10]));
    AddComment(Text(id), 0, nullptr);
}

void CommentService::CommentDeath(int32_t grib, const char* prefix, uint32_t count)
{
    if (!m_DefaultCommentary)
        return;
    Comment(prefix, count, GribName(grib));
    const GribDataContainer* dead = uint32_t(grib) < uint32_t(kCommentGribs) ? ZNGetGribData(grib) : nullptr;
    if (dead == nullptr)
        return;
    const int32_t team = dead->GetTeamIndex();
    // The dead Grib's own record is looked at too, so it must already be inactive when the message
    // arrives, or its team counts as still playing.
    for (int32_t i = 0; i < kCommentGribs; ++i) {
        const GribDataContainer* d = ZNGetGribData(i);
        if (d != nullptr && int32_t(d->GetTeamIndex()) == team && d->GetActive())
            return; // the team still plays
    }
    Comment("Comment.TeamDeath", 10, TeamName(team));
}

void CommentService::CommentTurnEnd()
{
    int32_t kills = m_KillsThisTurn;
    // Cleared before the early returns, so that a turn without a comment does not pass its kills
    // on to the next.
    m_KillsThisTurn = 0;
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    if (!m_DefaultCommentary || kills == 0 || uint32_t(active) >= uint32_t(kCommentGribs))
        return;
    // If the active Grib died, its own death is taken off: three deaths become two kills, and a
    // single death becomes none and gets no comment.
    if (!CommentGribActive(active) && --kills <= 0) // the active Grib was one of them
        return;
    // The table ends at index 15, and entry 0 would be a division by zero; the tests above have
    // already ruled out zero.
    if (kills > 15)
        return;
    char id[40];
    const uint32_t pick = Random() % kCommentKillTexts[kills] + 1;
    // One kill uses "Comment.Kill.1" to "Comment.Kill.18"; two use "Comment.2Kill.1" to
    // "Comment.2Kill.11".
    if (kills == 1)
        std::snprintf(id, sizeof id, "Comment.Kill.%u", unsigned(pick));
    else
        std::snprintf(id, sizeof id, "Comment.%dKill.%u", int(kills), unsigned(pick));
    const std::string text = Text(id);
    AddComment(text.find("%s") != std::string::npos ? CommentFormat(text, GribName(active)) : text, 0, nullptr);
}

void CommentService::CommentWeapon()
{
    const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
    const GribDataContainer* grib = active >= 0 ? ZNGetGribData(active) : nullptr;
    if (grib == nullptr || grib->GetWeaponIndex() == kWeaponUndefined)
        return;
    XContainer* record = nullptr;
    // The weapon's index gives an enumerator name, which is also the key of its data record; that
    // record's display name is in turn a text id.
    const char* enumerator = ZnWeaponName(uint32_t(grib->GetWeaponIndex()));
    if (enumerator == nullptr || ZefFailed(ZNGetDataContainer(enumerator, &record)) || record == nullptr)
        return;
    ZefClass* cls = record->GetClass();
    if (cls == nullptr || !cls->IsDerivedFrom(&BaseWeaponContainer::sClass))
        return;
    const auto* weapon = static_cast<const BaseWeaponContainer*>(record);
    const std::string name = Text(weapon->GetDisplayName().c_str());
    char text[256];
    const auto* payload = cls->IsDerivedFrom(&PayloadWeaponPropertiesContainer::sClass)
                              ? static_cast<const PayloadWeaponPropertiesContainer*>(record)
                              : nullptr;
    // A fuse takes precedence over a herd when a weapon has both. A fuse of 3 adds ", 3" and the
    // word for seconds, and a herd of 5 adds "X5".
    if (payload != nullptr && payload->GetHasAdjustableFuse())
        std::snprintf(text, sizeof text, "%s, %d %s", name.c_str(), int(grib->GetWeaponFuse()),
                      Text("Text.Seconds").c_str());
    else if (payload != nullptr && payload->GetHasAdjustableHerd())
        std::snprintf(text, sizeof text, "%sX%d", name.c_str(), int(grib->GetWeaponHerd()));
    else
        std::snprintf(text, sizeof text, "%s", name.c_str());
    // Replaces waiting lines instead of joining them, so going quickly through weapons leaves just
    // the latest name.
    ShowNow(text);
}

void CommentService::CommentPoison(int32_t grib)
{
    if (!CommentGribActive(grib))
        return;
    for (uint32_t draw = 0; draw < kCommentSicknessDraws; ++draw) {
        char sicknessId[32];
        std::snprintf(sicknessId, sizeof sicknessId, "Comment.Sickness.%u", unsigned(Random() % 17 + 1));
        const char* text = nullptr;
        // The lookup is made directly and not through Text, which would hide a failure behind the
        // accessor's error text. A missing text is logged and another drawn; draws may repeat, and
        // if all fail there is no comment.
        if (ZefSucceeded(ZNGetDataString(sicknessId, &text)) && text != nullptr) {
            AddComment(CommentFormat(text, GribName(grib)), 0, nullptr);
            return;
        }
        *ZefGetLog() << "Couldn't find message '" << sicknessId << "'.\r\n";
    }
}
