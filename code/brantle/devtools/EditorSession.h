#pragma once
// EditorSession: one editor's conversation with the editor interface service. It reads each frame
// (EditorFrames.h), refuses everything before "Edit.Handshake", keeps the frame slots and the
// versions of the data applied, checks what the world should not be handed (bank and revision
// indices, file paths), asks the world for the rest and writes the answer. A frame it cannot read
// ends the conversation: the answer is then the error frame and the caller drops the editor.
#include "code/brantle/devtools/EditorFrameSlots.h"
#include "code/brantle/devtools/EditorFrames.h"
#include "code/brantle/devtools/EditorWorld.h"

#include <cstdint>
#include <string>
#include <vector>

class EditorSession
{
public:
    // The handshake's answer: the revision of the exchange the editor must speak.
    static constexpr int32_t kRevision = 12;
    static constexpr uint32_t kDataBanks = 30;

    explicit EditorSession(EditorWorld& world) : m_World(world) {}

    struct Outcome
    {
        std::vector<uint8_t> Answer;
        bool Drop = false; // the frame was refused: the answer is the error frame
    };
    Outcome Handle(const uint8_t* body, uint32_t length);

    // A new editor: the handshake is due again; the slots stay, as the world keeps the frames.
    void Restart() { m_HandshakeDone = false; }
    // The world was rebuilt: no frame, no slot, no version.
    void ForgetWorld();
    // The every-20-ms step: frames with references but no visibility ones leave the world.
    void TakeOutHidden();
    // The game changed a frame (or the heightmap): the editor's next update of it is applied.
    void Invalidate(uint32_t frameIndex);

    bool IsHandshakeDone() const { return m_HandshakeDone; }
    const EditorFrameSlots& GetSlots() const { return m_Slots; }

    static const char* GetRevisionText(uint32_t index);
    // Triangles of a heightmap of size x size heights: two for every cell with terrain (a corner
    // above 0).
    static int32_t CountHeightmapPolygons(const std::vector<float>& heights, int32_t size);
    // A file the editor names for the game to read or write: relative, inside the game's folder,
    // plain characters only.
    static bool IsPlainRelativePath(const std::string& path);

private:
    void Answer(const EditorRequest& r, EditorAnswer* answer);
    void UpdateFrame(const EditorRequest& r, EditorAnswer* answer);
    void GiveVisRef(uint16_t index);

    EditorWorld& m_World;
    EditorFrameSlots m_Slots;
    bool m_HandshakeDone = false;
    bool m_HeightmapKnown = false;
    int32_t m_HeightmapVersion = 0;
};
