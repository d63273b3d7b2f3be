// The commentator's choices, its gating, the kill count, the line splitting and its displays.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/hud/CommentGraphicEntity.h"
#include "code/brantle/hud/CommentLineSplit.h"
#include "code/brantle/hud/CommentService.h"
#include "code/brantle/hud/CommentaryBoxGraphicEntity.h"
#include "code/brantle/hud/SubtitleGraphicEntity.h"
#include "code/brantle/hud/Text2DEntity.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every byte is one unit wide.
struct CommentaryFixedMeasure : CommentTextMeasure
{
    // Gives the number of leading bytes that fit, cut down to whole bytes and capped at the length
    // of the text. At scale 1 a width of 8 takes 8 bytes of "one two three".
    uint32_t Fit(const char* text, float width, float scale) const override
    {
        const size_t length = std::strlen(text);
        // A width of zero or less is caught before the division, since converting a negative float
        // to an unsigned size is undefined.
        const size_t fits = width > 0.0f ? size_t(width / scale) : 0;
        return uint32_t(fits < length ? fits : length);
    }
    float Width(const char* text) const override { return float(std::strlen(text)); }
};

// A space or hyphen at a break goes to the start of the next line, so "well-known words" at width
// 7 gives "well", "-known" and " words". A word with no such place is cut one letter short to
// leave room for the hyphen: at width 10 the alphabet falls into 9, 9 and 8 letters.
TEST(CommentLineSplit, BreaksBeforeSpacesAndHyphenatesLongWords)
{
    const CommentaryFixedMeasure measure;
    const struct
    {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", 10.0f, {"short"}},
        {"one two three", 8.0f, {"one two", " three"}},
        {"well-known words", 7.0f, {"well", "-known", " words"}},
        {"abcdefghijklmnopqrstuvwxyz", 10.0f, {"abcdefghi-", "jklmnopqr-", "stuvwxyz"}},
        // Nothing fits at all: one letter a line, so the text still comes to an end.
        {"abc", 0.0f, {"a-", "b-", "c-"}},
        {"", 10.0f, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        (void)CommentSplitLines(c.text, c.width, 1.0f, measure, &lines);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    // Fifty letters without a space: every piece but the last ends with a hyphen.
    std::vector<std::string> lines;
    EXPECT_TRUE(CommentSplitLines(std::string(50, 'x'), 12.0f, 1.0f, measure, &lines));
    ASSERT_GT(lines.size(), 1u);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].back(), '-');
    EXPECT_NE(lines.back().back(), '-');
}

// Puts the texts and four named Gribs into the data, then lets a test start the comment service,
// send it messages by name and read what it queued or shows. Time passes only when m_Time is moved
// on and handed to Pass, so the waits in these tests are exact.
class CommentaryFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        // A fatal assertion in the base set-up only leaves the function it stands in, so the
        // failure has to be asked for here before its managers are used.
        if (HasFatalFailure())
            return;
        for (const char* name : {"WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive", "CurrentTeamIndex"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        AddText("CommentaryPanel.Comment", "Script.Hello");
        AddText("Script.Hello", "Hello there");
        AddText("Text.ApplyLightside", "%s feels the light");
        // The texts of one list are alike, so a test need not know which number was drawn. The
        // draw comments are the exception: each carries its number, so that the choice can be
        // checked.
        for (int n = 1; n <= 17; ++n) {
            AddText(Id("Comment.StartTurn.%d", n), "Go %s");
            AddText(Id("Comment.Crate.%d", n), "A crate");
        }
        for (int n = 1; n <= 10; ++n) {
            AddText(Id("Comment.Draw.%d", n), Id("draw %d", n));
            AddText(Id("Comment.TeamDeath.%d", n), "Farewell %s");
        }
        for (int n = 1; n <= 39; ++n)
            AddText(Id("Comment.LandDeath.%d", n), "%s fell");
        for (int n = 1; n <= 11; ++n)
            AddText(Id("Comment.WaterDeath.%d", n), "%s sank");
        // The id is put together in two steps: the kill count is joined into the form first, which
        // leaves one "%d" for the number within the list, as in "Comment.2Kill.%d".
        for (int kills = 2; kills <= 3; ++kills)
            for (int n = 1; n <= 11; ++n)
                AddText(Id(("Comment." + std::to_string(kills) + "Kill.%d").c_str(), n), Id("%d kills", kills));
        for (int n = 1; n <= 6; ++n)
            AddText(Id("Comment.Baseball.%d", n), "Home run");
        // Team 1 has two members and teams 0 and 2 have one each, so a single death wipes out team
        // 2 but not team 1.
        SetGrib(0, 0, "Alf", true);
        SetGrib(1, 1, "Bea", true);
        SetGrib(2, 1, "Cy", true);
        SetGrib(3, 2, "Di", true);
        // The only team named here. The farewell to team 2 therefore ends after its space, which
        // the turn's end test relies on.
        Team(1)->SetName("Blues");
        // A fixed seed makes the drawn numbers the same on each run, whichever tests ran before.
        ZefGraphicsRandomSeed(7);
    }
    void TearDown() override
    {
        // The service is let go first, while the app data and the base fixture's managers still
        // stand.
        m_Service.Reset();
        ZNReleaseAppData();
        HudMatchFixture::TearDown();
    }
    // Formats one number into an id. The form must hold exactly one integer conversion, and a
    // result longer than 63 characters is cut.
    static std::string Id(const char* form, int n)
    {
        char id[64];
        std::snprintf(id, sizeof id, form, n);
        return id;
    }
    void AddText(const std::string& name, const std::string& text)
    {
        EXPECT_EQ(m_Manager->AddResource(XString(name.c_str()), text.c_str(), kMatchSection, 0), S_OK) << name;
    }
    // Also used in the middle of a test to take a Grib out of play. That has to happen before its
    // death message is sent, as the service looks at who is left in the team when the message
    // arrives.
    void SetGrib(int32_t slot, uint8_t team, const char* name, bool active)
    {
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(slot, &handle);
        ASSERT_NE(d, nullptr);
        d->SetTeamIndex(team);
        d->SetName(name);
        d->SetActive(active);
    }
    TeamDataContainer* Team(int32_t team) { return ZNGetTeamData(team); }
    // The service; without its displays unless asked, so the test alone reads its queues.
    CommentService* Start(bool displays = false)
    {
        m_Service = ZefPtr<CommentService>(static_cast<CommentService*>(CommentService::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(m_Service.Get()), kNoTask);
        EXPECT_NE(m_Service->GetDisplayTask(), kNoTask);
        EXPECT_NE(m_Service->GetCommentGraphicTask(), kNoTask);
        // Both displays take lines out of the queues, so they are removed before the first pass.
        // After that Drain and the line counts see all that the service queued.
        if (!displays) {
            for (TaskId id : {m_Service->GetDisplayTask(), m_Service->GetCommentGraphicTask()}) {
                if (BaseTask* task = m_Tasks->m_Manager->GetTask(id)) {
                    EXPECT_EQ(task->RemoveTask(), S_OK);
                }
            }
        }
        m_Tasks->Pass(m_Time += 20);
        return m_Service.Get();
    }
    // Delivers the message without letting time pass for the displays.
    void Send(const char* name, int32_t value = -1)
    {
        // Each call moves the clock on by 20 ms once the message is out, which matters to the
        // tests that count time. The value is -1 for messages that carry no slot.
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(handle, value)) << name;
        m_Tasks->Pass(m_Time += 20);
    }
    // The texts waiting in the line queue, without the page markers.
    std::vector<std::string> Drain()
    {
        std::vector<std::string> out;
        std::string line;
        uint32_t time = 0;
        // Popping empties the queue, so each call returns only what came in since the last one.
        // Some tests call it just to throw away what is waiting.
        while (m_Service->PopLine(&line, &time))
            if (line != CommentService::kPageMarker)
                out.push_back(line);
        return out;
    }
    // Looked up by id on each call because the service replaces its display when the mode changes
    // or a comment is shown at once. A pointer kept across such a change must be fetched again.
    BaseTask* Display() { return m_Tasks->m_Manager->GetTask(m_Service->GetDisplayTask()); }

    ZefPtr<CommentService> m_Service;
    uint32_t m_Time = 1000;
};

TEST_F(CommentaryFixture, ADrawTakesItsTextFromTheGraphicsGeneratorsNextNumber)
{
    Start();
    // Generator states whose next number leaves 1 and 2 over ten both give the third text.
    for (uint32_t want : {1u, 2u, 0u, 6u}) {
        uint32_t seed = 0;
        // Works the generator's formula backwards by trying seeds until the next number has the
        // wanted last digit: for 0 it stops at seed 1, since 1103515245 + 12345 ends in 0. The
        // formula must stay equal to the generator's own, 32-bit wrap included.
        while ((seed * 1103515245u + 12345u) % 10u != want)
            ++seed;
        (void)Drain();
        ZefGraphicsRandomSeed(seed);
        Send("GameLogic.Draw");
        // The text number is the remainder plus one, so 0 gives 1, 2 gives 3 and 6 gives 7.
        // Remainder 1 is the odd one out and gives 3 instead of 2.
        const char* expected = want == 0 ? "draw 1" : want == 6 ? "draw 7" : "draw 3";
        EXPECT_EQ(Drain(), std::vector<std::string>{expected}) << want;
    }
}

TEST_F(CommentaryFixture, NoDefaultSilencesTheGameEventsButNotTheScriptOrTheKillCount)
{
    CommentService* comments = Start();
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 1), S_OK);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(Drain(), std::vector<std::string>{"Go Bea"});

    // From here on the default comments are off. The turn start that just gave "Go Bea" is sent
    // again below to show that it now stays silent.
    Send("Commentary.NoDefault");
    EXPECT_FALSE(comments->IsDefaultCommentary());
    for (const char* event : {"GameLogic.Turn.Started", "Comment.WeaponCrateSpawn", "GameLogic.Draw", "Comment.Taunt",
                              "Comment.Radiation", "GameLogic.ActivateSuddenDeath"})
        Send(event);
    Send("Grib.LandDeath", 3);
    // The death is counted although its text is held back, so the count at the turn's end stays
    // right when a script has silenced the comments.
    EXPECT_EQ(comments->GetKillsThisTurn(), 1);
    EXPECT_EQ(Drain(), std::vector<std::string>{});
    // The silenced events include ones that would go to the animated queue, so both queues have to
    // be looked at.
    EXPECT_EQ(comments->AnimatedLineCount(), 0u);
    Send("Comment.BaseballBat");
    Send("CommentaryPanel.ScriptText");
    Send("Grib.ApplyLightside", 2);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"Home run", "Hello there", "Cy feels the light"}));
    // Sudden death asked for by this message passes the gate, while the game's own
    // GameLogic.ActivateSuddenDeath was dropped above. Its text goes to the animated queue and not
    // to the one Drain reads.
    Send("Comment.SuddenDeath");
    EXPECT_EQ(comments->AnimatedLineCount(), 2u); // its marker and its line

    // A script id that names nothing says so.
    EXPECT_EQ(ZNSetDataString("CommentaryPanel.Comment", "Script.Nothing"), S_OK);
    // The id is looked up when the message arrives, so changing the data value just before is
    // enough to change the text.
    Send("CommentaryPanel.ScriptText");
    EXPECT_EQ(Drain(), std::vector<std::string>{"** INVALID STRING ID: Script.Nothing"});
}

TEST_F(CommentaryFixture, TheTurnsEndCommentCountsTheDeadAndTheTeamGoneComesAtOnce)
{
    CommentService* comments = Start();
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
    // Two land deaths and one in the water, the active Grib alive: the three-kill list.
    SetGrib(1, 1, "Bea", false);
    Send("Grib.LandDeath", 1);
    SetGrib(3, 2, "Di", false);
    Send("Grib.WaterDeath", 3); // the last of team 2
    SetGrib(2, 1, "Cy", false);
    Send("Grib.LandDeath", 2); // the last of the Blues
    // Bea's death brings no farewell because Cy is still in play. Di was alone in team 2, which
    // has no name, and Cy is the last of team 1, so a farewell follows each of their texts.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"Bea fell", "Di sank", "Farewell ", "Cy fell", "Farewell Blues"}));
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(Drain(), std::vector<std::string>{"3 kills"});
    // The count starts again once the turn's comment is made, so the second round below begins at
    // zero.
    EXPECT_EQ(comments->GetKillsThisTurn(), 0);

    // The active Grib among three dead: the two-kill list.
    for (int32_t grib : {1, 2})
        Send("Grib.LandDeath", grib);
    // Slot 0 is the active Grib. Its own death is taken off the count at the turn's end: three
    // deaths less one pick the two-kill list.
    SetGrib(0, 0, "Alf", false);
    Send("Grib.LandDeath", 0);
    (void)Drain();
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(Drain(), std::vector<std::string>{"2 kills"});

    // Seventeen in one turn, the active Grib among them, is beyond the lists; an active slot out of range shows
    // nothing.
    for (int i = 0; i < 17; ++i)
        Send("Grib.LandDeath", 5);
    (void)Drain();
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 1), S_OK);
    Send("GameLogic.Turn.Ended");
    // A count past the last list leaves the comment out altogether and does not fall back to the
    // largest list.
    EXPECT_EQ(Drain(), std::vector<std::string>{});
    Send("Grib.LandDeath", 99);
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 40), S_OK);
    Send("GameLogic.Turn.Ended");
    Send("GameLogic.Turn.Started");
    // The death in slot 99 finds no Grib and so no name, which leaves " fell" from "%s fell". The
    // turn's end and start add nothing while the active slot is 40.
    EXPECT_EQ(Drain(), std::vector<std::string>{" fell"});
}

TEST_F(CommentaryFixture, CrateCommentsCloserThanASecondAreDropped)
{
    Start();
    Send("Comment.WeaponCrateSpawn");
    Send("Comment.HealthCrateSpawn"); // 20 ms later, and the block is shared by every kind
    EXPECT_EQ(Drain().size(), 1u);
    // The clock stood at 1040 after the first crate message and at 1060 after the second. This
    // takes it to 2060, past the second that the first one blocked.
    m_Tasks->Pass(m_Time += 1000);
    Send("Comment.WeaponCrateSpawn");
    EXPECT_EQ(Drain(), std::vector<std::string>{"A crate"});
}

TEST_F(CommentaryFixture, SubtitleModeQueuesNoMarkersAndShowsNoGameEvents)
{
    CommentService* comments = Start(true);
    // Switching the mode takes the old display away and suspends the service. The new display only
    // comes with EFMV.Ready, so until then there is no display task and comments are dropped.
    Send("EFMV.Subtitles.On");
    EXPECT_TRUE(comments->IsSubtitleMode());
    EXPECT_TRUE(comments->IsSuspended());
    EXPECT_EQ(comments->GetDisplayTask(), kNoTask);
    Send("GameLogic.Turn.Started");
    comments->ShowNow("ignored while suspended");
    EXPECT_EQ(comments->LineCount(), 0u);
    Send("EFMV.Ready");
    EXPECT_FALSE(comments->IsSuspended());
    ASSERT_NE(Display(), nullptr);
    // The class is checked before the cast below, because static_cast would accept a commentary
    // box without complaint.
    EXPECT_TRUE(Display()->GetClass()->IsDerivedFrom(&SubtitleGraphicEntity::sClass));
    auto* subtitle = static_cast<SubtitleGraphicEntity*>(Display());
    comments->AddComment("Once upon a time", 500, nullptr);
    m_Tasks->Pass(m_Time += 20);
    EXPECT_TRUE(subtitle->IsShowing());
    EXPECT_EQ(subtitle->GetLine(), "Once upon a time");
    // The line is a flat text, the subtitle's child, shown while the line is.
    ASSERT_NE(subtitle->GetText(), nullptr);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(m_Tasks->m_Manager->GetFirstChildTask(subtitle->GetTaskId())),
              subtitle->GetText());
    EXPECT_TRUE(subtitle->GetText()->IsShown());
    // Acts on the display directly: the line and its text are hidden with no pass in between.
    comments->ClearSubtitles();
    EXPECT_FALSE(subtitle->IsShowing());
    EXPECT_FALSE(subtitle->GetText()->IsShown());

    // The way back takes the same two messages: the mode changes first and the ready message then
    // brings the box. The subtitle pointer from above must not be used after this.
    Send("EFMV.Subtitles.Off");
    Send("EFMV.Ready");
    ASSERT_NE(Display(), nullptr);
    EXPECT_TRUE(Display()->GetClass()->IsDerivedFrom(&CommentaryBoxGraphicEntity::sClass));
}

TEST_F(CommentaryFixture, TheBoxShowsAPageForItsTimeBetweenItsSlides)
{
    CommentService* comments = Start(true);
    auto* box = static_cast<CommentaryBoxGraphicEntity*>(Display());
    ASSERT_NE(box, nullptr);
    comments->AddComment("first", 1200, nullptr);
    comments->AddComment("second", 3000, nullptr);
    m_Tasks->Pass(m_Time += 20);
    // The first page ends at the second comment's marker.
    EXPECT_EQ(box->GetState(), CommentaryBoxGraphicEntity::kComingIn);
    // The page would have room for a second line, but a marker stands before each comment and
    // closes the page in front of it. "second" has to wait for its own page.
    EXPECT_EQ(box->GetLine(0).GetText(), "first");
    EXPECT_EQ(box->GetLine(1).GetText(), "");
    EXPECT_EQ(box->GetDisplayTime(), 1200u);
    // The pass that takes the page also starts the slide, so the times below are counted from
    // here.
    const uint32_t in = m_Time;
    // The box comes in from the side, its lines with it.
    m_Tasks->Pass(m_Time = in + 100);
    const float slide = box->GetPanel().GetOffsetX();
    // The offset starts far to the left and climbs to 0. After 100 ms the box is still more than
    // 100 units away from its place.
    EXPECT_LT(slide, -100.0f);
    EXPECT_NEAR(box->GetLine(0).GetX(), slide, 0.01f);
    m_Tasks->Pass(m_Time = in + CommentaryBoxGraphicEntity::kSlideMs);
    EXPECT_EQ(box->GetState(), CommentaryBoxGraphicEntity::kShowing);
    // The page is still up when exactly its 1200 ms have gone by. It leaves on the first pass
    // after that, 20 ms later.
    m_Tasks->Pass(m_Time += 1200);
    EXPECT_EQ(box->GetState(), CommentaryBoxGraphicEntity::kShowing);
    EXPECT_FLOAT_EQ(box->GetLine(0).GetX(), 0.0f); // in its place
    m_Tasks->Pass(m_Time += 20);
    EXPECT_EQ(box->GetState(), CommentaryBoxGraphicEntity::kGoingOut);
    m_Tasks->Pass(m_Time += CommentaryBoxGraphicEntity::kSlideMs + 20); // frames fall on 20 ms steps
    EXPECT_EQ(box->GetState(), CommentaryBoxGraphicEntity::kIdle);
    // Going idle and taking the next page are separate steps, so one more pass is needed before
    // "second" appears.
    m_Tasks->Pass(m_Time += 20);
    EXPECT_EQ(box->GetLine(0).GetText(), "second");

    // A comment shown now replaces the box and its page at once.
    comments->ShowNow("Bazooka");
    box = static_cast<CommentaryBoxGraphicEntity*>(Display());
    ASSERT_NE(box, nullptr);
    m_Tasks->Pass(m_Time += 20);
    EXPECT_EQ(box->GetState(), CommentaryBoxGraphicEntity::kComingIn);
    EXPECT_EQ(box->GetLine(0).GetText(), "Bazooka");
    // The new text has been taken by the box and nothing from before is left in the queue to
    // follow it.
    EXPECT_EQ(comments->LineCount(), 0u);
}

TEST_F(CommentaryFixture, TheCommentGraphicPlaysFasterWithABacklog)
{
    CommentService* comments = Start(true);
    BaseTask* task = m_Tasks->m_Manager->GetTask(comments->GetCommentGraphicTask());
    ASSERT_NE(task, nullptr);
    auto* graphic = static_cast<CommentGraphicEntity*>(task);
    comments->AddComment("one", 0, "Pickup2"); // marker and line
    for (int i = 0; i < 3; ++i)
        comments->AddComment("more", 0, "Pickup1");
    // Four comments with a marker and a line each make eight entries. The count is taken before
    // the pass, while the graphic has not popped anything yet.
    EXPECT_EQ(comments->AnimatedLineCount(), 8u);
    m_Tasks->Pass(m_Time += 20);
    EXPECT_TRUE(graphic->IsPlaying());
    EXPECT_FLOAT_EQ(graphic->GetSpeed(), 0.5f);
    // The clip belongs to the comment being shown, not to the ones waiting behind it, which asked
    // for "Pickup1".
    EXPECT_EQ(graphic->GetClip(), "Pickup2");
    EXPECT_EQ(graphic->GetLine(0).GetText(), "one");
    EXPECT_EQ(graphic->GetLine(1).GetText(), ""); // the next pop was the following marker
}

TEST_F(CommentaryFixture, TheCommentsLettersDanceTheTracksOfTheDataOverTheirShadow)
{
    // Both values are in the data before the service and its graphic are made, so the first
    // comment already finds them.
    ASSERT_EQ(m_Manager->AddResource(XString("HUD.Comment.AnimNames"), "High1,High2;Low1", kMatchSection, 0), S_OK);
    const Color4ub shadow{10, 20, 30, 200};
    ASSERT_EQ(m_Manager->AddResource(XString("HUD.Comment.ShadowColor"), &shadow, kMatchSection, 0), S_OK);
    CommentService* comments = Start(true);
    auto* graphic = static_cast<CommentGraphicEntity*>(m_Tasks->m_Manager->GetTask(comments->GetCommentGraphicTask()));
    ASSERT_NE(graphic, nullptr);
    comments->AddComment("one", 0, "Pickup2");
    m_Tasks->Pass(m_Time += 20);
    const HudTextLine& line = graphic->GetLine(0);
    EXPECT_EQ(line.GetText(), "one");
    EXPECT_EQ(line.GetAnimation(), "HUD.FontAnim");
    EXPECT_TRUE(line.HasShadow());
    EXPECT_EQ(line.GetShadowColour().b, 30);
    EXPECT_EQ(line.GetShadowColour().a, 200);
    // The track list reaches the line as the whole string from the data, with its commas and
    // semicolon still in it.
    EXPECT_EQ(graphic->GetLine(0).GetTracks(), "High1,High2;Low1");
}

} // namespace

namespace {

TEST_F(CommentaryFixture, HostileTextsAndFloodsStayTexts)
{
    CommentService* comments = Start();
    // A text or a name full of conversions is never handed to printf: only the first "%s" takes
    // the name, and the name goes in as it is.
    EXPECT_EQ(ZNSetDataString("Text.ApplyLightside", "%n%d %s %s%%"), S_OK);
    SetGrib(2, 1, "%s%n%x", true);
    Send("Grib.ApplyLightside", 2);
    // The first "%s" of the text becomes the name, whose own "%s" is not filled in again. The
    // second "%s" of the text gives nothing, "%%" turns into one percent sign, and "%n%d" stays as
    // written.
    EXPECT_EQ(Drain(), std::vector<std::string>{"%n%d %s%n%x %"});
    // A flood of comments keeps a bounded queue.
    for (int i = 0; i < 1000; ++i)
        comments->AddComment(std::string(4000, 'w'), 0, nullptr);
    // The displays were removed by Start and no pass runs in the loop, so nothing takes lines out.
    // The limit is kept by the service itself as comments come in.
    EXPECT_EQ(comments->LineCount(), CommentService::kMostQueuedLines);
    for (int i = 0; i < 1000; ++i)
        comments->AddComment("boom", 0, "Pickup1");
    // The animated queue is held to the same number by its own count, although the line queue is
    // already full.
    EXPECT_EQ(comments->AnimatedLineCount(), CommentService::kMostQueuedLines);
}

TEST_F(CommentaryFixture, TheFuseReadsOneSecondAndOtherwiseSeconds)
{
    Start();
    ZefPtr<PayloadWeaponPropertiesContainer> grenade(
        static_cast<PayloadWeaponPropertiesContainer*>(PayloadWeaponPropertiesContainer::sClass.CreateInstance()));
    // The display name is the id of a text, not the text itself, so the box shows "Grenade" only
    // because that id is added below.
    grenade->SetDisplayName("Text.Grenade");
    grenade->SetHasAdjustableFuse(true);
    // Stored under the weapon's name, which is how the weapon index set on the active Grib leads
    // to these properties.
    EXPECT_EQ(m_Manager->AddResource(XString(ZnWeaponName(kWeaponGrenade)), static_cast<XContainer*>(grenade.Get()),
                                     kMatchSection, 0),
              S_OK);
    AddText("Text.Grenade", "Grenade");
    AddText("Text.Seconds", "seconds");
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 0), S_OK);
    // Gives the active Grib a grenade with this fuse, announces the change and returns the first
    // line of the box that comes up.
    const auto shown = [&](uint32_t fuse) {
        {
            // The inner block ends the write handle's life before the message goes out, so the
            // service reads the Grib with the edit finished.
            GameDataWriteHandle handle;
            GribDataContainer* d = ZNGetGribDataForWrite(0, &handle);
            d->SetWeaponIndex(kWeaponGrenade);
            d->SetWeaponFuse(fuse);
        }
        // The text is shown at once: a new box takes it.
        Send("Weapon.FuseBounceChanged");
        // If no box is there, or another kind of display is, the result is "?", which makes the
        // comparison fail with a readable value and not a crash.
        const auto* box = dynamic_cast<CommentaryBoxGraphicEntity*>(Display());
        return box != nullptr ? std::string(box->GetLine(0).GetText()) : std::string("?");
    };
    // A bank without the singular keeps the plural for every fuse.
    EXPECT_EQ(shown(1), "Grenade, 1 seconds");
    // Added while the service is running: the unit is looked up for each message, so the next fuse
    // of 1 already finds the singular.
    AddText("Text.Second", "second");
    const struct
    {
        uint32_t fuse;
        const char* text;
    } cases[] = {{1, "Grenade, 1 second"}, {2, "Grenade, 2 seconds"}, {5, "Grenade, 5 seconds"}};
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.fuse), c.text) << c.fuse;
}

} // namespace
