// The editor's conversation as an editor has it: the session behind the loopback frame server,
// an editor connected over TCP on 127.0.0.1, every request sent as frames and every answer read
// back. The world behind is a recording stand-in.
#include "code/brantle/devtools/EditorSession.h"
#include "engine/kernel/debug/LoopbackFrameServer.h"
#include "engine/platform/net/PlatSocket.h"
#include "tests/code/brantle/devtools/EditorFrameSamples.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes the place of the game world. Each call but GetHeightmapBounds appends a line to m_Calls,
// and the results are fixed or follow simply from the arguments, so the tests can foresee them. A
// case for GetHeightmapBounds therefore expects no call.
class RecordingWorld final : public EditorWorld
{
public:
    // Calls in the order they came. Tests compare the text exactly, so a change to the wording
    // passed to Note breaks them.
    std::vector<std::string> m_Calls;
    bool m_Refuse = false;

    int32_t ReplaceFrame(const EditorLandFrame& frame, uint16_t index, uint32_t base) override
    {
        Note("ReplaceFrame " + frame.Name + " " + std::to_string(index) + " @" + std::to_string(base));
        // Two per voxel, so that a test can tell the world's result from the voxel count: 2 * 3 *
        // 4 voxels answer 48.
        return int32_t(frame.Colours.size()) * 2;
    }
    void TakeOutFrame(uint16_t index) override { Note("TakeOutFrame " + std::to_string(index)); }
    bool SetHeightmap(const std::vector<float>& heights, int32_t size) override
    {
        Note("SetHeightmap " + std::to_string(size) + " " + std::to_string(heights.size()));
        return !m_Refuse;
    }
    bool GetHeightmapBounds(HeightmapBounds* bounds) override
    {
        bounds->Corner = {-1500, -26, -1500};
        bounds->Extent = {3000, 96, 3000};
        bounds->Columns = bounds->Rows = 100;
        return !m_Refuse;
    }
    bool SurroundLand(std::vector<float>* heights) override
    {
        Note("SurroundLand");
        heights->assign(4, 0.5f);
        return true;
    }
    CollisionResult Collide(const std::array<float, 3>& start, const std::array<float, 3>&, int32_t steps) override
    {
        Note("Collide " + std::to_string(steps));
        CollisionResult r;
        // The start's second coordinate picks the outcome: 5 gives a hit, -5 a miss.
        r.Hit = start[1] > 0.0f;
        r.Word = 7;
        r.Bytes = {1, 2, 3};
        return r;
    }
    bool SetThemeAndTime(const std::string& theme, const std::string& time) override
    {
        Note("SetThemeAndTime " + theme + " " + time);
        // Any other theme fails, which gives the tests a refusal that comes from the world and not
        // from the session.
        return theme == "CAMELOT";
    }
    void ShowWater(bool shown) override { Note(shown ? "ShowWater" : "HideWater"); }
    void EnableLighting(bool on) override { Note(std::string("EnableLighting ") + (on ? "on" : "off")); }
    void ReshadowEverything() override { Note("ReshadowEverything"); }
    void UpdateCamera() override { Note("UpdateCamera"); }
    void SetInGameView(bool inGame) override { Note(std::string("SetInGameView ") + (inGame ? "1" : "0")); }
    bool RebuildWorld(const std::string& materialFile) override
    {
        Note("RebuildWorld " + materialFile);
        return true;
    }
    bool TestRandomLand() override
    {
        Note("TestRandomLand");
        return true;
    }
    bool PlayMovie(const std::string& name, bool noCamera) override
    {
        Note("PlayMovie " + name + (noCamera ? " nocamera" : ""));
        return true;
    }
    bool ParticleCommand(int32_t command, const std::array<float, 3>&, const std::string& effect, int32_t, int32_t,
                         int32_t* out) override
    {
        Note("ParticleCommand " + std::to_string(command) + " " + effect);
        *out = 40 + command;
        return true;
    }
    bool ExportMesh(const std::string& path) override
    {
        Note("ExportMesh " + path);
        return true;
    }

private:
    void Note(const std::string& call) { m_Calls.push_back(call); }
};

// One answer taken apart: two 16-bit words, then the bytes behind them. The offsets given to the
// readers below count from the start of Fields, so 0 is byte 4 of the body.
struct Answer
{
    uint16_t Kind = 0;
    uint16_t Status = 0;
    std::vector<uint8_t> Fields;
    bool Closed = false; // the game closed the connection instead of answering

    // Copies four bytes in the machine's own order. Fields must hold at + 4 bytes, which is not
    // checked here.
    int32_t I32(size_t at) const
    {
        int32_t v = 0;
        std::memcpy(&v, Fields.data() + at, 4);
        return v;
    }
    uint16_t U16(size_t at) const { return uint16_t(Fields[at] | Fields[at + 1] << 8); }
    // A text is a 16-bit length and then that many bytes: 03 00 'b' 'a' 'd' gives "bad".
    std::string Text(size_t at = 0) const
    {
        return std::string(reinterpret_cast<const char*>(Fields.data() + at + 2), U16(at));
    }
};

// The session served on loopback and one editor connected to it.
class EditorSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free one, which Connect then asks for through GetPort.
        ASSERT_TRUE(m_Server.Listen(0, "Editor interface"));
        m_Editor = Connect();
        ASSERT_NE(m_Editor, kPlatNoSocket);
    }
    void TearDown() override
    {
        PlatSocketClose(m_Editor);
        m_Server.Stop();
    }

    PlatSocketHandle Connect()
    {
        PlatSocketHandle s = PlatSocketCreateTcp();
        if (s == kPlatNoSocket || !PlatSocketConnect(s, 0x0100007Fu, m_Server.GetPort()))
            return kPlatNoSocket;
        // The connection is under way until the server's next look accepts it.
        for (int i = 0; i < 200 && (PlatSocketPoll(s, kPlatPollWrite, 10) & kPlatPollWrite) == 0; ++i)
            Serve();
        return s;
    }

    // One turn of the game's side. The server hands over a body, the session turns it into an
    // outcome, and the outcome goes back to the server to be sent. The second callback words the
    // server's own refusals, such as a length out of bounds, as the same kind of error answer.
    void Serve()
    {
        m_Server.Serve(
            [this](const uint8_t* body, uint32_t length) {
                const EditorSession::Outcome out = m_Session.Handle(body, length);
                // Drop sends the answer as well before the connection ends, so the editor still
                // learns why.
                if (out.Drop)
                    m_Server.Drop(out.Answer.data(), uint32_t(out.Answer.size()));
                else
                    m_Server.Send(out.Answer.data(), uint32_t(out.Answer.size()));
            },
            [](const std::string& why) { return EditorAnswer::Error(why).GetBody(); });
    }

    // A send may take some of the bytes or none. Nothing else empties the server's end on this one
    // thread, so Serve runs whenever the socket takes nothing.
    void SendRaw(PlatSocketHandle s, const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const long n = PlatSocketSend(s, bytes.data() + sent, bytes.size() - sent);
            if (n > 0)
                sent += size_t(n);
            else
                Serve(); // the game reads, so the socket takes more
        }
    }

    // Puts the body's length in front as four bytes, low byte first, not counting themselves: a
    // body of 6 bytes goes out behind 06 00 00 00.
    void SendFrame(PlatSocketHandle s, const std::vector<uint8_t>& body)
    {
        const uint32_t n = uint32_t(body.size());
        std::vector<uint8_t> frame = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        frame.insert(frame.end(), body.begin(), body.end());
        SendRaw(s, frame);
    }

    // Serves until the editor has n more bytes (or the game closed), waiting on the socket only.
    bool ReadBytes(PlatSocketHandle s, uint8_t* into, size_t n, bool* closed)
    {
        size_t got = 0;
        // At 5 ms a poll, 2000 rounds end a hopeless wait after about ten seconds instead of
        // hanging the test run.
        for (int spins = 0; got < n && spins < 2000; ++spins) {
            // Comes before the poll because the answer being waited for is produced here, on this
            // same thread.
            Serve();
            // An error counts as ready too, so that the receive below gets to see it.
            if ((PlatSocketPoll(s, kPlatPollRead, 5) & (kPlatPollRead | kPlatPollError)) == 0)
                continue;
            const long r = PlatSocketReceive(s, into + got, n - got);
            // Zero bytes from a TCP receive mean that the other side has closed. A negative result
            // just leads to another round.
            if (r == 0) {
                *closed = true;
                return false;
            }
            if (r > 0)
                got += size_t(r);
        }
        return got == n;
    }

    // Reads the length prefix and then exactly that many bytes, so a frame behind this one stays
    // in the socket for the next read.
    Answer Read(PlatSocketHandle s)
    {
        Answer a;
        uint8_t prefix[4];
        if (!ReadBytes(s, prefix, 4, &a.Closed))
            return a;
        // The cast keeps a top byte of 0x80 or more out of the sign bit of int.
        const uint32_t n = uint32_t(prefix[0] | prefix[1] << 8 | prefix[2] << 16 | uint32_t(prefix[3]) << 24);
        std::vector<uint8_t> body(n);
        // Kind and status take 4 bytes, so a shorter body cannot be an answer.
        if (n < 4 || !ReadBytes(s, body.data(), n, &a.Closed))
            return a;
        a.Kind = uint16_t(body[0] | body[1] << 8);
        a.Status = uint16_t(body[2] | body[3] << 8);
        a.Fields.assign(body.begin() + 4, body.end());
        return a;
    }

    // Waits for the answer, so one request is finished, and the world calls it caused are
    // recorded, before a test goes on.
    Answer Ask(const std::vector<uint8_t>& body)
    {
        SendFrame(m_Editor, body);
        return Read(m_Editor);
    }

    // A byte that arrives first gives false, so an answer still on its way has to be read before
    // asking this.
    bool ClosedByGame(PlatSocketHandle s)
    {
        uint8_t byte = 0;
        bool closed = false;
        (void)ReadBytes(s, &byte, 1, &closed);
        return closed;
    }

    // Opens the session for the tests that need its operations. An ASSERT that fails here ends
    // this helper and not the calling test.
    void Handshake()
    {
        const Answer a = Ask(EditorRequestWriter(EditorRequestKind::Handshake).Finish());
        ASSERT_EQ(a.Status, kEditorDone);
        ASSERT_EQ(a.I32(0), EditorSession::kRevision);
    }

    // Declared before the session, so that it outlives the session that calls into it.
    RecordingWorld m_World;
    EditorSession m_Session{m_World};
    LoopbackFrameServer m_Server{kEditorMaxBody};
    PlatSocketHandle m_Editor = kPlatNoSocket;
};

TEST_F(EditorSessionTest, EverythingBeforeTheHandshakeIsRefusedWithTheLogLine)
{
    // In place before the request, since the report is made while Ask serves it.
    ErrorReportCapture reports;
    const Answer early = Ask(EditorRequestWriter(EditorRequestKind::ShowWater).Finish());
    EXPECT_EQ(early.Kind, uint16_t(EditorRequestKind::ShowWater));
    EXPECT_EQ(early.Status, kEditorRefused);
    EXPECT_TRUE(m_World.m_Calls.empty());
    EXPECT_EQ(reports.Occurrences("First message from editor to editor interface service is NOT a handshake"), 1);
    Handshake();
    EXPECT_EQ(Ask(EditorRequestWriter(EditorRequestKind::ShowWater).Finish()).Status, kEditorDone);
    // A single call shows that the refused request was not kept and carried out after the
    // handshake.
    EXPECT_EQ(m_World.m_Calls, std::vector<std::string>{"ShowWater"});
}

// One row per request: the body, the status, what the world was asked, the answer's first word.
struct OperationCase
{
    std::vector<uint8_t> Body;
    uint16_t Status;
    const char* Call;  // null: the world is not asked
    int32_t FirstWord; // checked when not -1
};

TEST_F(EditorSessionTest, EveryOperationReachesTheWorldAndAnswers)
{
    Handshake();
    using K = EditorRequestKind;
    const std::vector<float> heights(4 * 4, 0.0f);
    // Sample 5 is row 1, column 1 of 4 x 4, so it has cells on all sides. Two triangles for each
    // of its four cells make the 8 polygons expected below.
    std::vector<float> hill(4 * 4, 0.0f);
    hill[5] = 0.5f; // one sample with terrain: the four cells around it
    // The rows are a script on one session, so their order matters. AllocFrame gives slot 0 with
    // one reference and AddFrameRef makes two; the first FreeFrame leaves one and the world
    // untouched, the second reaches 0 and takes the frame out. The space of 24 fits the 2 * 3 * 4
    // voxels exactly, so the frame stays in slot 0.
    const std::vector<OperationCase> cases = {
        {EditorRequestWriter(K::GetRevisionString).I32(1).Finish(), kEditorDone, nullptr, -1},
        {EditorRequestWriter(K::GetRevisionString).I32(3).Finish(), kEditorRefused, nullptr, -1},
        {EditorRequestWriter(K::GetDataBankName).I32(30).Finish(), kEditorRefused, nullptr, -1},
        {EditorRequestWriter(K::AllocFrame).U16(24).Finish(), kEditorDone, nullptr, -1},
        {EditorLandFrameBody(0, 1, 2, 3, 4), kEditorDone, "ReplaceFrame TESTFRAME 0 @0", 48},
        {EditorRequestWriter(K::AddFrameRef).U16(0).Finish(), kEditorDone, nullptr, -1},
        {EditorRequestWriter(K::AddVisRef).U16(0).Finish(), kEditorDone, nullptr, -1},
        {EditorRequestWriter(K::RemoveVisRef).U16(0).Finish(), kEditorDone, nullptr, -1},
        {EditorRequestWriter(K::FreeFrame).U16(0).Finish(), kEditorDone, nullptr, -1},
        {EditorRequestWriter(K::FreeFrame).U16(0).Finish(), kEditorDone, "TakeOutFrame 0", -1},
        {EditorRequestWriter(K::FreeFrame).U16(9).Finish(), kEditorRefused, nullptr, -1},
        {EditorHeightmapBody(-2, 4, 0.1f), kEditorDone, "SetHeightmap 4 16", 0},
        {EditorHeightmapBody(0, 4, 0.1f), kEditorDone, nullptr, 0}, // -2 counted as 0: unchanged
        {EditorRequestWriter(K::GetHeightmapBounds).Finish(), kEditorDone, nullptr, -1},
        {EditorRequestWriter(K::GetHeightmapPolyCount).I32(4).Ref(hill.data(), 64).Finish(), kEditorDone, nullptr, 8},
        {EditorRequestWriter(K::GetHeightmapPolyCount).I32(4).Ref(heights.data(), 64).Finish(), kEditorDone, nullptr,
         0},
        {EditorRequestWriter(K::SurroundLand).Finish(), kEditorDone, "SurroundLand", -1},
        {EditorRequestWriter(K::GameCollision).F32(0).F32(5).F32(0).F32(0).F32(-1).F32(0).I32(100).Finish(),
         kEditorDone, "Collide 100", -1},
        {EditorRequestWriter(K::SetThemeAndTime).Ref(std::string("CAMELOT")).Ref(std::string("DAY")).Finish(),
         kEditorDone, "SetThemeAndTime CAMELOT DAY", -1},
        {EditorRequestWriter(K::SetThemeAndTime).Ref(std::string("MOON")).Ref(std::string("DAY")).Finish(),
         kEditorRefused, "SetThemeAndTime MOON DAY", -1},
        {EditorRequestWriter(K::ShowWater).Finish(), kEditorDone, "ShowWater", -1},
        {EditorRequestWriter(K::HideWater).Finish(), kEditorDone, "HideWater", -1},
        {EditorRequestWriter(K::EnableLighting).I32(0).Finish(), kEditorDone, "EnableLighting off", -1},
        {EditorRequestWriter(K::ReshadowEverything).Finish(), kEditorDone, "ReshadowEverything", -1},
        {EditorRequestWriter(K::UpdateCamera).Finish(), kEditorDone, "UpdateCamera", -1},
        {EditorRequestWriter(K::SetInGameView).I32(1).Finish(), kEditorDone, "SetInGameView 1", -1},
        {EditorRequestWriter(K::LoadMaterialFile).Ref(std::string("ThemeCamelot/ThemeCamelot.txt")).Finish(),
         kEditorDone, "RebuildWorld ThemeCamelot/ThemeCamelot.txt", -1},
        {EditorRequestWriter(K::LoadMaterialFile).Ref(std::string("../../etc/passwd")).Finish(), kEditorRefused,
         nullptr, -1},
        {EditorRequestWriter(K::FlushLandscapeHandles).Finish(), kEditorDone, "RebuildWorld ", -1},
        {EditorRequestWriter(K::TestRandomLand).Ref(std::string("ARABIAN")).Finish(), kEditorRefused, nullptr, -1},
        {EditorRequestWriter(K::TestRandomLand).Ref(std::string("CAMELOT")).Finish(), kEditorDone, "TestRandomLand",
         -1},
        {EditorRequestWriter(K::PlayEFMV).Ref(std::string("Intro")).U8(1).Finish(), kEditorDone,
         "PlayMovie Intro nocamera", -1},
        {EditorRequestWriter(K::ParticleCommand)
             .I32(5)
             .F32(0)
             .F32(0)
             .F32(0)
             .Ref(std::string("Fire"))
             .I32(0)
             .I32(0)
             .Finish(),
         kEditorDone, "ParticleCommand 5 Fire", 45},
        {EditorRequestWriter(K::ExportZefMesh).Ref(std::string("Export/Land.zef")).Finish(), kEditorDone,
         "ExportMesh Export/Land.zef", -1},
        {EditorRequestWriter(K::ExportZefMesh).Ref(std::string("/tmp/x")).Finish(), kEditorRefused, nullptr, -1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const OperationCase& c = cases[i];
        // Otherwise the last line of an earlier row could satisfy this one.
        m_World.m_Calls.clear();
        const Answer a = Ask(c.Body);
        // A closed connection leaves kind and status at 0, which reads like a done handshake, so
        // it is ruled out first.
        ASSERT_FALSE(a.Closed) << i;
        EXPECT_EQ(a.Kind, uint16_t(c.Body[0] | c.Body[1] << 8)) << i;
        EXPECT_EQ(a.Status, c.Status) << i;
        if (c.Call != nullptr) {
            ASSERT_FALSE(m_World.m_Calls.empty()) << i;
            EXPECT_EQ(m_World.m_Calls.back(), c.Call) << i;
        } else {
            // front() is evaluated just when the check fails, and then the list is not empty.
            EXPECT_TRUE(m_World.m_Calls.empty()) << i << ": " << m_World.m_Calls.front();
        }
        if (c.FirstWord != -1) {
            ASSERT_GE(a.Fields.size(), 4u) << i;
            EXPECT_EQ(a.I32(0), c.FirstWord) << i;
        }
    }
}

TEST_F(EditorSessionTest, AnswersCarryTheirFields)
{
    Handshake();
    EXPECT_EQ(Ask(EditorRequestWriter(EditorRequestKind::GetRevisionString).I32(0).Finish()).Text(),
              "V0.1 Created Editor Exchange Revision Class!");
    // One above the 38535 that fit. Slot 0 is given all the same, and the byte after its index
    // carries the overflow.
    const Answer slot = Ask(EditorRequestWriter(EditorRequestKind::AllocFrame).U16(38536).Finish());
    EXPECT_EQ(slot.U16(0), 0);
    EXPECT_EQ(slot.Fields[2], 1) << "the space overflows";
    const Answer bounds = Ask(EditorRequestWriter(EditorRequestKind::GetHeightmapBounds).Finish());
    // Six 4-byte numbers for corner and extent, then two for columns and rows, so the columns
    // start at byte 24.
    ASSERT_EQ(bounds.Fields.size(), 6u * 4u + 8u);
    EXPECT_EQ(bounds.I32(24), 100);
    const Answer missed = Ask(EditorRequestWriter(EditorRequestKind::GameCollision)
                                  .F32(0)
                                  .F32(-5)
                                  .F32(0)
                                  .F32(1)
                                  .F32(0)
                                  .F32(0)
                                  .I32(3)
                                  .Finish());
    EXPECT_EQ(missed.U16(0), 7);
    EXPECT_EQ(missed.Fields[2], 255) << "nothing hit before the last step";
    const Answer hit = Ask(EditorRequestWriter(EditorRequestKind::GameCollision)
                               .F32(0)
                               .F32(5)
                               .F32(0)
                               .F32(1)
                               .F32(0)
                               .F32(0)
                               .I32(3)
                               .Finish());
    // The world returned these bytes on the miss as well, so the 255 above was put in by the
    // session.
    EXPECT_EQ(std::vector<uint8_t>(hit.Fields.begin() + 2, hit.Fields.end()), (std::vector<uint8_t>{1, 2, 3}));
    const Answer surround = Ask(EditorRequestWriter(EditorRequestKind::SurroundLand).Finish());
    EXPECT_EQ(surround.I32(32), 4) << "the heights follow the bounds";
}

TEST_F(EditorSessionTest, AFrameIsAppliedOncePerVersionUntilTheGameInvalidatesIt)
{
    Handshake();
    (void)Ask(EditorRequestWriter(EditorRequestKind::AllocFrame).U16(8).Finish());
    // 2 * 2 * 2 = 8 voxels fill the slot exactly, and the world answers twice that.
    const std::vector<uint8_t> update = EditorLandFrameBody(0, 3, 2, 2, 2);
    EXPECT_EQ(Ask(update).I32(0), 16);
    m_World.m_Calls.clear();
    EXPECT_EQ(Ask(update).I32(0), 0) << "the same version again does nothing";
    EXPECT_TRUE(m_World.m_Calls.empty());
    // Makes the session forget the version it holds, so the identical body is applied again.
    m_Session.Invalidate(0);
    (void)Ask(update);
    EXPECT_EQ(m_World.m_Calls, std::vector<std::string>{"ReplaceFrame TESTFRAME 0 @0"});
}

TEST_F(EditorSessionTest, AFrameGrownBeyondItsSlotMovesToANewOne)
{
    Handshake();
    (void)Ask(EditorRequestWriter(EditorRequestKind::AllocFrame).U16(8).Finish());
    (void)Ask(EditorRequestWriter(EditorRequestKind::AllocFrame).U16(4).Finish());
    // 3 x 3 x 3 voxels do not fit slot 0's 8, whatever size the editor says: they would run into
    // slot 1's voxels.
    const Answer moved = Ask(EditorLandFrameBody(0, 1, 3, 3, 3));
    // Bytes 0 to 3 hold the world's result; the index at which the frame now lives follows.
    EXPECT_EQ(moved.U16(4), 2);
    // Slots 0 and 1 take 8 + 4 = 12, hence the offset of slot 2. The old frame leaves before the
    // new one enters.
    EXPECT_EQ(m_World.m_Calls, (std::vector<std::string>{"TakeOutFrame 0", "ReplaceFrame TESTFRAME 2 @12"}));
    EXPECT_EQ(m_Session.GetSlots().GetVisRefs(2), 1);
}

TEST_F(EditorSessionTest, AHiddenFrameLeavesTheWorldAtTheNextStep)
{
    Handshake();
    (void)Ask(EditorRequestWriter(EditorRequestKind::AllocFrame).U16(8).Finish());
    m_Session.TakeOutHidden();
    EXPECT_TRUE(m_World.m_Calls.empty()) << "allocating gives a visibility reference";
    (void)Ask(EditorRequestWriter(EditorRequestKind::RemoveVisRef).U16(0).Finish());
    m_Session.TakeOutHidden();
    // The second call finds the frame already marked as taken out and adds nothing.
    m_Session.TakeOutHidden();
    EXPECT_EQ(m_World.m_Calls, std::vector<std::string>{"TakeOutFrame 0"});
}

TEST_F(EditorSessionTest, ABadFrameIsAnsweredWithTheReasonAndTheEditorIsDropped)
{
    Handshake();
    ErrorReportCapture reports;
    // 5000 cannot be an index at all, so the body counts as broken and ends the connection. Index
    // 9 in the table of operations was a possible slot and got a plain refusal.
    const Answer a = Ask(EditorRequestWriter(EditorRequestKind::FreeFrame).U16(5000).Finish());
    EXPECT_EQ(a.Kind, kEditorErrorKind);
    EXPECT_EQ(a.Text(), "frame index 5000 is not below 1024");
    EXPECT_TRUE(ClosedByGame(m_Editor));
    EXPECT_NE(reports.Text().find("a frame is refused"), std::string::npos);
    // A new editor starts again with the handshake.
    PlatSocketClose(m_Editor);
    // Serve does not tell the session about connections, so the new start is made by hand.
    m_Session.Restart();
    m_Editor = Connect();
    Handshake();
}

TEST_F(EditorSessionTest, AFrameLengthOutOfBoundsDropsTheEditorBeforeAnyBodyIsRead)
{
    ErrorReportCapture reports;
    const uint32_t huge = kEditorMaxBody + 1;
    // Just the prefix and two bytes are sent: a server that waited for the body would not answer.
    SendRaw(m_Editor, {uint8_t(huge), uint8_t(huge >> 8), uint8_t(huge >> 16), uint8_t(huge >> 24), 0, 0});
    const Answer a = Read(m_Editor);
    EXPECT_EQ(a.Kind, kEditorErrorKind);
    EXPECT_NE(a.Text().find("is refused"), std::string::npos);
    EXPECT_TRUE(ClosedByGame(m_Editor));
    // No Restart here, as no body from this editor reached the session.
    PlatSocketClose(m_Editor);
    m_Editor = Connect();
    SendRaw(m_Editor, {0, 0, 0, 0});
    EXPECT_EQ(Read(m_Editor).Kind, kEditorErrorKind) << "an empty frame is refused too";
    EXPECT_TRUE(ClosedByGame(m_Editor));
}

TEST_F(EditorSessionTest, ASecondEditorIsTurnedAwayWhileOneIsConnected)
{
    PlatSocketHandle second = Connect();
    ASSERT_NE(second, kPlatNoSocket);
    // The second editor is closed without an answer: a byte sent first would make this false.
    EXPECT_TRUE(ClosedByGame(second));
    PlatSocketClose(second);
    // The first editor's connection must still work after the other was turned away.
    Handshake();
}

TEST_F(EditorSessionTest, TheServerListensOnTheLoopbackOnly)
{
    std::vector<uint32_t> own;
    if (!PlatGetIpv4Addresses(&own))
        GTEST_SKIP() << "the system lists no addresses";
    for (uint32_t a : own) {
        // The first octet is the low byte, so this skips the loopback's own 127 addresses.
        if ((a & 0xFF) == 127)
            continue;
        PlatSocketHandle s = PlatSocketCreateTcp();
        ASSERT_NE(s, kPlatNoSocket);
        // A connection that is merely under way counts as success here, so the poll below decides.
        if (!PlatSocketConnect(s, a, m_Server.GetPort())) {
            PlatSocketClose(s); // refused at once
            continue;
        }
        const unsigned ready = PlatSocketPoll(s, kPlatPollWrite, 1000);
        // Silence for a second and a pending error both mean that no connection came about.
        EXPECT_TRUE(ready == 0 || PlatSocketPendingError(s) != 0) << "reached on another address";
        PlatSocketClose(s);
    }
}

} // namespace
