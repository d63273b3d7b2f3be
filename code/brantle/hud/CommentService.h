#pragma once
// CommentService: the match's commentator. It listens to the game's events, picks one of the
// numbered comment texts for each, fills in a team or Grib name, cuts the text into lines that fit
// and queues them for its displays: the commentary box, the cut-scene subtitle line and the
// animated comment graphic. It draws nothing itself and never runs an update.
//
// It is a graphic entity, so every choice comes from the graphics generator (Entity::Random):
// commentary never changes what the match does.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

class CommentService : public Entity
{
    ZEF_DECLARE_CLASS(CommentService, Entity, "{5a0e3f7c-b192-4e64-8d2a-7c93f16e05b8}")
public:
    static constexpr int32_t kInterestCount = 31;
    // More waiting lines than this are dropped: a flood of events cannot grow the queues for ever.
    static constexpr size_t kMostQueuedLines = 256;
    static constexpr const char* kPageMarker = "<CLS>";

    CommentService();
    ~CommentService() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static CommentService* GetInstance();

    // Replaces the page being shown by the text at once (nothing while suspended).
    void ShowNow(const std::string& text);
    // In subtitle mode: empties the line queue and hides the subtitle.
    void ClearSubtitles();
    // Cuts the text into lines and queues them: displayTime 0 is the default; an animation name
    // sends them to the animated queue.
    void AddComment(const std::string& text, uint32_t displayTime, const char* animationName);
    bool PopLine(std::string* text, uint32_t* displayTime);
    bool PopAnimatedLine(std::string* text, std::string* animationName);
    size_t AnimatedLineCount() const { return m_Animated.size(); }
    size_t LineCount() const { return m_Lines.size(); }

    bool IsSubtitleMode() const { return m_SubtitleMode; }
    bool IsSuspended() const { return m_Suspended; }
    bool IsDefaultCommentary() const { return m_DefaultCommentary; }
    int32_t GetKillsThisTurn() const { return m_KillsThisTurn; }
    TaskId GetDisplayTask() const { return m_DisplayTask; }
    TaskId GetCommentGraphicTask() const { return m_CommentGraphic; }

private:
    void Initialise();
    void CreateDisplay();
    void RemoveDisplay();
    void ClearLines();
    void Enqueue(const std::string& line, uint32_t displayTime, const char* animationName);
    bool HandleEvent(int32_t which, const TaskMessage* message);
    // Text of the id; the data accessor's error text when it is missing.
    static std::string Text(const char* id);
    void Comment(const char* prefix, uint32_t count, const char* name, const char* animation = nullptr);
    void CommentDraw();
    void CommentDeath(int32_t grib, const char* prefix, uint32_t count);
    void CommentTurnEnd();
    void CommentWeapon();
    void CommentPoison(int32_t grib);
    void CommentScript(bool timed);
    bool CrateBlocked();
    static const char* GribName(int32_t grib);
    static const char* TeamName(int32_t team);

    std::deque<std::string> m_Lines;
    std::deque<uint32_t> m_Times;
    std::deque<std::pair<std::string, std::string>> m_Animated;
    MessageInterestHolder m_Interests[kInterestCount];
    bool m_SubtitleMode = false;
    bool m_DefaultCommentary = true;
    bool m_Suspended = false;
    int32_t m_KillsThisTurn = 0;
    TaskId m_DisplayTask = kNoTask;
    TaskId m_CommentGraphic = kNoTask;
    int32_t m_CrateBlock = 0;
};
