#pragma once
// The level editor's frames: how an editor outside the process asks the editor interface service
// for work over its loopback connection, and how the answers come back.
//
// A request body is the kind (uint16, little-endian like everything here), a zero word, then the
// kind's own fields in order. Texts and arrays are not inline: a field names them by a byte offset
// into the body and a byte length (two uint32), and their bytes lie anywhere in the body. Nothing
// of the editor's is trusted: every reference must lie inside the body, every array must be
// exactly as long as the sizes read before it say, every size, count and index is checked against
// its limit and floats must be finite. A body that breaks any of this is refused whole with a
// line saying why; the service then answers with an error frame and drops the editor.
//
// An answer body is the kind, a status word, then the answer's fields inline (a text as a uint16
// length and its bytes, an array as a uint32 count and its elements). The error frame's kind is
// kEditorErrorKind and its fields are the reason's text alone.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class EditorRequestKind : uint16_t
{
    Handshake,
    GetRevisionString,
    GetDataBankName,
    AllocFrame,
    FreeFrame,
    AddFrameRef,
    AddVisRef,
    RemoveVisRef,
    UpdateFrame,
    GetHeightmapBounds,
    GetHeightmapPolyCount,
    SurroundLand,
    GameCollision,
    SetThemeAndTime,
    ShowWater,
    HideWater,
    EnableLighting,
    ReshadowEverything,
    UpdateCamera,
    SetInGameView,
    LoadMaterialFile,
    FlushLandscapeHandles,
    TestRandomLand,
    PlayEFMV,
    ParticleCommand,
    ExportZefMesh,
    Count
};

constexpr uint16_t kEditorErrorKind = 0xFFFF;
// Answer status words.
constexpr uint16_t kEditorDone = 0;
// Understood but not done (a revision or bank index without an answer, a slot never handed out,
// no heightmap, nothing to reuse); the answer's fields are absent.
constexpr uint16_t kEditorRefused = 1;

// Limits of what a frame may carry.
constexpr uint32_t kEditorMaxBody = 16u * 1024u * 1024u;
constexpr uint32_t kEditorMaxText = 255;
constexpr uint32_t kEditorFrameSlots = 1024;
constexpr uint16_t kEditorHeightmapFrame = 0xFFFF;
constexpr int32_t kEditorMaxHeightmapSize = 1024;
constexpr int32_t kEditorMaxCollisionSteps = 1000000;
constexpr uint32_t kEditorPairRunValues = 4 * 32;

const char* EditorRequestName(EditorRequestKind kind);

struct EditorTextureMapping
{
    std::array<float, 3> Angles{};
    std::array<float, 3> Origin{};
    std::array<float, 2> Scales{};
};

// "Edit.UpdateFrame" of a land frame.
struct EditorLandFrame
{
    std::string Name;
    std::array<float, 12> Parent{}; // nine rotation floats, then the translation in editor units
    std::array<float, 3> Position{};
    std::array<float, 3> Scale{};
    std::array<float, 3> Orientation{};
    EditorTextureMapping Floor;
    EditorTextureMapping Wall;
    uint8_t XSize = 0, YSize = 0, ZSize = 0; // voxels along each axis
    bool EdgeCrinkle = false, EdgeFalloff = false, Visible = false, SmoothShading = false;
    float PerturbCliffs = 0.0f;
    uint32_t Tint = 0;
    // X x Y x Z colours, index y + YSize (x + XSize z), each (c2 << 16) | (c1 << 8) | c0.
    std::vector<uint32_t> Colours;
    // (ZSize + 1) x (XSize + 1) grid values, index x + (XSize + 1) z.
    std::vector<int32_t> Grid;
    // Four runs of 32: runs 0 and 1 pair into the first table, 2 and 3 into the second.
    std::vector<int32_t> PairRuns;
};

struct EditorRequest
{
    EditorRequestKind Kind = EditorRequestKind::Handshake;
    // Revision or bank index, lighting or in-game view flag, particle command.
    int32_t Value = 0;
    // Frame operations: the frame index (kEditorHeightmapFrame in an update of the heightmap) and
    // the size in slot units.
    uint16_t FrameIndex = 0;
    uint16_t FrameSize = 0;
    int32_t Version = 0;
    // Names and paths: the theme, material file, movie, effect or export path; Time the time of day.
    std::string Text;
    std::string Time;
    EditorLandFrame Frame;
    // The heightmap: samples per side and the heights, Size x Size.
    int32_t HeightmapSize = 0;
    std::vector<float> Heights;
    // Collision: start, velocity per step, steps. Particle command: the position in Start.
    std::array<float, 3> Start{};
    std::array<float, 3> Velocity{};
    int32_t Steps = 0;
    bool NoCameraManager = false;
    int32_t EffectId = 0;
    int32_t EffectValue = 0;
};

// Reads one request body. False, with the reason in *error, when the body is refused.
bool ReadEditorRequest(const uint8_t* body, uint32_t length, EditorRequest* request, std::string* error);

// Builds an answer body.
class EditorAnswer
{
public:
    EditorAnswer(uint16_t kind, uint16_t status);
    static EditorAnswer Error(const std::string& reason);

    EditorAnswer& U8(uint8_t value);
    EditorAnswer& U16(uint16_t value);
    EditorAnswer& I32(int32_t value);
    EditorAnswer& F32(float value);
    EditorAnswer& Text(const std::string& text); // cut at 65535 bytes
    EditorAnswer& Floats(const std::vector<float>& values);

    const std::vector<uint8_t>& GetBody() const { return m_Body; }
    uint16_t GetStatus() const;

private:
    std::vector<uint8_t> m_Body;
};

// Builds a request body (the editor's side; tests and tools use it).
class EditorRequestWriter
{
public:
    explicit EditorRequestWriter(EditorRequestKind kind);

    EditorRequestWriter& U8(uint8_t value);
    EditorRequestWriter& U16(uint16_t value);
    EditorRequestWriter& I32(int32_t value);
    EditorRequestWriter& U32(uint32_t value);
    EditorRequestWriter& F32(float value);
    // A reference to bytes appended at the end by Finish, in the order the references were made.
    EditorRequestWriter& Ref(const void* bytes, uint32_t length);
    EditorRequestWriter& Ref(const std::string& text) { return Ref(text.data(), uint32_t(text.size())); }

    std::vector<uint8_t> Finish() const;

private:
    struct Pending
    {
        size_t At;
        std::vector<uint8_t> Bytes;
    };
    std::vector<uint8_t> m_Fixed;
    std::vector<Pending> m_Refs;
};
