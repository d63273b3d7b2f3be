// Feeds arbitrary bytes to the level editor's frame reader and to a session behind it: no crash
// or out-of-bounds access; a body is either read whole or refused with a reason; a refused body
// ends the conversation with the error frame; a read land frame's arrays are as long as its
// sizes say.
#include "code/brantle/devtools/EditorSession.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class NullWorld final : public EditorWorld
{
public:
    int32_t ReplaceFrame(const EditorLandFrame& frame, uint16_t index, uint32_t) override
    {
        if (index >= kEditorFrameSlots)
            std::abort();
        return int32_t(frame.Colours.size());
    }
    void TakeOutFrame(uint16_t index) override
    {
        if (index >= kEditorFrameSlots)
            std::abort();
    }
    bool SetHeightmap(const std::vector<float>& heights, int32_t size) override
    {
        if (size < 1 || heights.size() != size_t(size) * size_t(size))
            std::abort();
        return true;
    }
    bool GetHeightmapBounds(HeightmapBounds*) override { return true; }
    bool SurroundLand(std::vector<float>*) override { return true; }
    CollisionResult Collide(const std::array<float, 3>&, const std::array<float, 3>&, int32_t steps) override
    {
        if (steps < 1 || steps > kEditorMaxCollisionSteps)
            std::abort();
        return {};
    }
    bool SetThemeAndTime(const std::string&, const std::string&) override { return true; }
    void ShowWater(bool) override {}
    void EnableLighting(bool) override {}
    void ReshadowEverything() override {}
    void UpdateCamera() override {}
    void SetInGameView(bool) override {}
    bool RebuildWorld(const std::string&) override { return true; }
    bool TestRandomLand() override { return true; }
    bool PlayMovie(const std::string&, bool) override { return true; }
    bool ParticleCommand(int32_t, const std::array<float, 3>&, const std::string&, int32_t, int32_t, int32_t*) override
    {
        return true;
    }
    bool ExportMesh(const std::string& path) override
    {
        if (!EditorSession::IsPlainRelativePath(path))
            std::abort();
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (FuzzStartQuietly(), true);
    (void)started;
    // The reader sees exactly the bytes given, on the heap, so any read past them is caught.
    const std::vector<uint8_t> body(data, data + size);
    EditorRequest request;
    std::string error;
    const bool read = ReadEditorRequest(body.data(), uint32_t(body.size()), &request, &error);
    if (!read && error.empty())
        std::abort();
    if (read && request.Kind == EditorRequestKind::UpdateFrame && request.FrameIndex != kEditorHeightmapFrame) {
        const EditorLandFrame& f = request.Frame;
        if (f.Colours.size() != size_t(f.XSize) * f.YSize * f.ZSize ||
            f.Grid.size() != size_t(f.ZSize + 1) * (f.XSize + 1) || f.PairRuns.size() != kEditorPairRunValues)
            std::abort();
    }
    NullWorld world;
    EditorSession session(world);
    // Once after a handshake, so the body reaches the operations too.
    const std::vector<uint8_t> hello = EditorRequestWriter(EditorRequestKind::Handshake).Finish();
    (void)session.Handle(hello.data(), uint32_t(hello.size()));
    const std::vector<uint8_t> slot = EditorRequestWriter(EditorRequestKind::AllocFrame).U16(64).Finish();
    (void)session.Handle(slot.data(), uint32_t(slot.size()));
    const EditorSession::Outcome out = session.Handle(body.data(), uint32_t(body.size()));
    if (out.Drop == read || out.Answer.size() < 4)
        std::abort();
    session.TakeOutHidden();
    return 0;
}
