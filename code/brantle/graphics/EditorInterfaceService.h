#pragma once
// EditorInterfaceService: lets the external level editor drive the game as its live 3-D view. The
// start-up "EDIT" creates it (after a LightingService); it builds the editor's world as its child
// tasks (an empty editable landscape of 1024 frame slots, its graphics, the heightmap, water, sky
// box, particles and the debug aids) and serves one editor over a loopback connection
// (LoopbackFrameServer on 127.0.0.1, "/EDITORPORT" or the setting "ZN.Editor.Port", else
// kDefaultPort). The editor's requests are frames (EditorFrames.h) checked whole before anything
// is done; EditorSession orders them and this service answers them with the live world. The
// editor's first request must be the handshake.
//
// The single instance: EditorInterfaceService::InvalidateFrame (also reachable below the graphics
// as EditorInterfaceReach::InvalidateFrame) reaches it while it lives. Main thread only.
#include "code/brantle/devtools/EditorInterfaceReach.h"
#include "code/brantle/devtools/EditorSession.h"
#include "code/brantle/devtools/EditorWorld.h"
#include "engine/kernel/debug/LoopbackFrameServer.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"

#include <string>
#include <vector>

class EditorInterfaceService : public Service, public EditorInterfaceReach, private EditorWorld
{
    ZEF_DECLARE_CLASS(EditorInterfaceService, Service, "{54361FF3-A3CD-4B58-B198-A27BBA0DD1D6}")
public:
    static constexpr uint16_t kDefaultPort = 25910;
    static constexpr int32_t kUpdateMs = 20;

    EditorInterfaceService();
    ~EditorInterfaceService() override;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;

    static EditorInterfaceService* GetInstance()
    {
        return static_cast<EditorInterfaceService*>(EditorInterfaceReach::GetInstance());
    }
    static void InvalidateFrame(uint32_t frameIndex) { EditorInterfaceReach::InvalidateFrame(frameIndex); }

    // The port the editor connects to; 0 while not listening.
    uint16_t GetPort() const { return m_Server.GetPort(); }
    const EditorSession& GetSession() const { return m_Session; }
    const std::string& GetMaterialFile() const { return m_MaterialFile; }

private:
    void ForgetFrameVersion(uint32_t frameIndex) override;

    // EditorWorld.
    int32_t ReplaceFrame(const EditorLandFrame& frame, uint16_t index, uint32_t base) override;
    void TakeOutFrame(uint16_t index) override;
    bool SetHeightmap(const std::vector<float>& heights, int32_t size) override;
    bool GetHeightmapBounds(HeightmapBounds* bounds) override;
    bool SurroundLand(std::vector<float>* heights) override;
    CollisionResult Collide(const std::array<float, 3>& start, const std::array<float, 3>& velocity,
                            int32_t steps) override;
    bool SetThemeAndTime(const std::string& theme, const std::string& time) override;
    void ShowWater(bool shown) override;
    void EnableLighting(bool on) override;
    void ReshadowEverything() override;
    void UpdateCamera() override;
    void SetInGameView(bool inGame) override;
    bool RebuildWorld(const std::string& materialFile) override;
    bool TestRandomLand() override;
    bool PlayMovie(const std::string& name, bool noCameraManager) override;
    bool ParticleCommand(int32_t command, const std::array<float, 3>& position, const std::string& effect,
                         int32_t effectId, int32_t effectValue, int32_t* out) override;
    bool ExportMesh(const std::string& path) override;

    void Initialise();
    void BuildWorld();
    void StartListening();
    void ServeEditor();
    TaskId CreateChild(const char* className);
    void RemoveChild(TaskId* id);
    void EndMovie();

    LoopbackFrameServer m_Server{kEditorMaxBody};
    EditorSession m_Session{*this};
    MessageInterestHolder m_MovieEnded;
    TaskId m_Water = kNoTask;
    TaskId m_SkyBox = kNoTask;
    TaskId m_Heightmap = kNoTask;
    std::vector<TaskId> m_MovieTasks;
    std::string m_MaterialFile = "ThemeCamelot/ThemeCamelot.txt";
    bool m_EditorConnected = false;
    uint32_t m_EditorSerial = 0;
};
