/*
 * Translates between the bytes of the editor's frames and the request and answer types.
 * ReadEditorRequest checks a four-byte header, then ReadFields picks the fields by kind and pulls
 * them through one BodyReader, whose first fault sticks and is reported at the end. A request has
 * fixed fields in a set order, with texts and arrays placed elsewhere in the body and named by
 * offset and length. EditorRequestWriter builds that same layout, so its calls must follow the
 * order in which ReadFields reads. EditorAnswer uses a simpler form with its texts and arrays
 * inline. All numbers travel low byte first.
 */
#include "code/brantle/devtools/EditorFrames.h"

#include <cmath>
#include <cstring>

namespace {

// Indexed by the value of EditorRequestKind, so the names must stand in the order of the enum. The
// assertion below checks only their number, not their order.
const char* const kRequestNames[] = {"Edit.Handshake",
                                     "Edit.GetRevisionString",
                                     "Edit.GetDataBankName",
                                     "Edit.AllocFrame",
                                     "Edit.FreeFrame",
                                     "Edit.AddFrameRef",
                                     "Edit.AddVisRef",
                                     "Edit.RemoveVisRef",
                                     "Edit.UpdateFrame",
                                     "Edit.GetHeightmapBounds",
                                     "Edit.GetHeightmapPolyCount",
                                     "Edit.SurroundLand",
                                     "Edit.GameCollision",
                                     "Edit.SetThemeAndTime",
                                     "Edit.ShowWater",
                                     "Edit.HideWater",
                                     "Edit.EnableLighting",
                                     "Edit.ReshadowEverything",
                                     "Edit.UpdateCamera",
                                     "Edit.SetInGameView",
                                     "Edit.LoadMaterialFile",
                                     "Edit.FlushLandscapeHandles",
                                     "Edit.TestRandomLand",
                                     "Edit.PlayEFMV",
                                     "Edit.ParticleCommand",
                                     "Edit.ExportZefMesh"};
static_assert(sizeof(kRequestNames) / sizeof(kRequestNames[0]) == size_t(EditorRequestKind::Count));

// Reads the fixed fields in order and the bytes they reference; the first fault sticks.
class BodyReader
{
public:
    // The reader keeps the pointer and copies nothing, so the body must outlive it and each
    // pointer it answers.
    BodyReader(const uint8_t* body, uint32_t length) : m_Body(body), m_Length(length) {}

    bool Failed() const { return !m_Error.empty(); }
    const std::string& GetError() const { return m_Error; }

    void Fail(const std::string& why)
    {
        // Later faults are mostly results of the first one, so only the first text is kept.
        if (m_Error.empty())
            m_Error = why;
    }

    uint8_t U8(const char* field) { return uint8_t(Take(1, field)); }
    uint16_t U16(const char* field) { return uint16_t(Take(2, field)); }
    uint32_t U32(const char* field) { return uint32_t(Take(4, field)); }
    int32_t I32(const char* field) { return int32_t(U32(field)); }

    float F32(const char* field)
    {
        const uint32_t bits = U32(field);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        // NaN and infinity are refused here, so no float field of an accepted request holds one.
        // After an earlier fault the bits are 0, which passes as 0.0 and leaves the first error in
        // place.
        if (!std::isfinite(value)) {
            Fail(std::string(field) + " is not a finite number");
            return 0.0f;
        }
        return value;
    }

    template <size_t N> void Floats(std::array<float, N>* values, const char* field)
    {
        for (float& v : *values)
            v = F32(field);
    }

    // A reference: offset and length, inside the body. Null (with the fault) when not.
    const uint8_t* Ref(const char* field, uint32_t* length)
    {
        // The offset counts from the start of the body, header included. Reading a reference moves
        // the cursor past these eight bytes only, not past the data they name.
        const uint32_t offset = U32(field);
        const uint32_t n = U32(field);
        *length = 0;
        // A failed read gives zeros, and offset 0 with length 0 would pass the range check below,
        // so the fault must be tested first.
        if (Failed())
            return nullptr;
        // The sum is made in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits
        // and seem to lie inside the body.
        if (uint64_t(offset) + uint64_t(n) > uint64_t(m_Length)) {
            Fail(std::string(field) + " reaches past the end of the frame");
            return nullptr;
        }
        *length = n;
        return m_Body + offset;
    }

    // A referenced text: at most kEditorMaxText bytes, none below a space.
    std::string Text(const char* field)
    {
        uint32_t n = 0;
        const uint8_t* bytes = Ref(field, &n);
        if (bytes == nullptr)
            return {};
        if (n > kEditorMaxText) {
            Fail(std::string(field) + " is longer than " + std::to_string(kEditorMaxText) + " bytes");
            return {};
        }
        // A zero byte is refused too, so the text has no early end when used as a C string. Bytes
        // from 0x80 up pass, which lets UTF-8 through unchecked.
        for (uint32_t i = 0; i < n; ++i)
            if (bytes[i] < 0x20 || bytes[i] == 0x7F) {
                Fail(std::string(field) + " holds a control character");
                return {};
            }
        return std::string(reinterpret_cast<const char*>(bytes), n);
    }

    // A referenced array of exactly count 4-byte values.
    const uint8_t* Words(const char* field, uint64_t count)
    {
        uint32_t n = 0;
        const uint8_t* bytes = Ref(field, &n);
        // The length must match exactly, so callers may index up to count without a check of their
        // own.
        if (bytes != nullptr && uint64_t(n) != count * 4) {
            Fail(std::string(field) + " holds " + std::to_string(n) + " bytes where " + std::to_string(count * 4) +
                 " belong");
            return nullptr;
        }
        return bytes;
    }

    // A referenced byte plane of exactly count bytes.
    const uint8_t* Bytes(const char* field, uint64_t count)
    {
        uint32_t n = 0;
        const uint8_t* bytes = Ref(field, &n);
        if (bytes != nullptr && uint64_t(n) != count) {
            Fail(std::string(field) + " holds " + std::to_string(n) + " bytes where " + std::to_string(count) +
                 " belong");
            return nullptr;
        }
        return bytes;
    }

private:
    uint32_t Take(uint32_t size, const char* field)
    {
        // After a fault each read answers 0 and the cursor stays, so callers can read a run of
        // fields and test Failed once at the end.
        if (Failed())
            return 0;
        // m_At never exceeds m_Length, because it advances only after this check, so the
        // subtraction cannot wrap.
        if (m_Length - m_At < size) {
            Fail(std::string("the frame ends before ") + field);
            return 0;
        }
        uint32_t value = 0;
        // The bytes 34 12 (hex) give 0x1234, whatever the byte order of the machine.
        for (uint32_t i = 0; i < size; ++i)
            value |= uint32_t(m_Body[m_At + i]) << (8 * i);
        m_At += size;
        return value;
    }

    const uint8_t* m_Body;
    uint32_t m_Length;
    uint32_t m_At = 0;
    std::string m_Error;
};

// Put together byte by byte because referenced data may start at any offset and need not be
// aligned for a 32-bit read.
uint32_t Word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<float> ReadHeights(BodyReader& in, int32_t size)
{
    // The range is checked before the size is squared, as a negative size would turn into a huge
    // unsigned count.
    if (size < 1 || size > kEditorMaxHeightmapSize) {
        in.Fail("the heightmap size " + std::to_string(size) + " is not 1 to " +
                std::to_string(kEditorMaxHeightmapSize));
        return {};
    }
    const uint64_t count = uint64_t(size) * uint64_t(size);
    const uint8_t* bytes = in.Words("the heights", count);
    if (bytes == nullptr)
        return {};
    // Memory is taken only after Words has found that many bytes in the body, so a large size
    // alone allocates nothing.
    std::vector<float> heights(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t bits = Word(bytes + 4 * i);
        std::memcpy(&heights[i], &bits, sizeof(float));
        if (!std::isfinite(heights[i])) {
            in.Fail("height " + std::to_string(i) + " is not a finite number");
            return {};
        }
    }
    return heights;
}

// Answers the index even when it is out of range; the fault lies in the reader, and the caller
// must look there before using the value.
uint16_t FrameIndex(BodyReader& in)
{
    const uint16_t index = in.U16("the frame index");
    if (!in.Failed() && index >= kEditorFrameSlots)
        in.Fail("frame index " + std::to_string(index) + " is not below " + std::to_string(kEditorFrameSlots));
    return index;
}

// The three arrays share one field name, so an error names the mapping but not which of its parts
// was bad.
void ReadTexture(BodyReader& in, EditorTextureMapping* mapping, const char* field)
{
    in.Floats(&mapping->Angles, field);
    in.Floats(&mapping->Origin, field);
    in.Floats(&mapping->Scales, field);
}

// Reads in the order of the wire, so no line that takes a field may be moved. Small fields go
// straight into the frame, while the planes and the grid are held as pointers into the body until
// every check has passed.
void ReadLandFrame(BodyReader& in, EditorLandFrame* frame)
{
    frame->Name = in.Text("the frame name");
    in.Floats(&frame->Parent, "the parent matrix");
    in.Floats(&frame->Position, "the position");
    in.Floats(&frame->Scale, "the scale");
    in.Floats(&frame->Orientation, "the orientation");
    ReadTexture(in, &frame->Floor, "the floor texture mapping");
    ReadTexture(in, &frame->Wall, "the wall texture mapping");
    // Each size travels plus one, as the editor keeps it.
    const uint8_t x1 = in.U8("the X size"), y1 = in.U8("the Y size"), z1 = in.U8("the Z size");
    frame->EdgeCrinkle = in.U8("the edge crinkle") != 0;
    frame->EdgeFalloff = in.U8("the edge falloff") != 0;
    frame->Visible = in.U8("the visible flag") != 0;
    frame->SmoothShading = in.U8("the smooth shading flag") != 0;
    (void)in.U8("the padding");
    frame->PerturbCliffs = in.F32("the cliff perturbation");
    frame->Tint = in.U32("the tint");
    const uint8_t* planes[3] = {};
    const char* const planeNames[3] = {"colour plane 0", "colour plane 1", "colour plane 2"};
    // A travelling size of 0 would wrap to 0xFFFFFFFF in the subtraction below. A travelling size
    // of 1 is accepted and means 0 cells.
    if (!in.Failed() && (x1 == 0 || y1 == 0 || z1 == 0))
        in.Fail("a size plus one of 0");
    if (in.Failed())
        return;
    const uint32_t x = x1 - 1u, y = y1 - 1u, z = z1 - 1u;
    frame->XSize = uint8_t(x);
    frame->YSize = uint8_t(y);
    frame->ZSize = uint8_t(z);
    // The editor's planes hold X + 1 rows of Y + 1 entries per Z layer; the frame uses X x Y of each.
    const uint64_t plane = uint64_t(z) * (x + 1) * (y + 1);
    // With X 4, Y 3 and Z 2 each plane must hold 2 * 5 * 4 = 40 bytes.
    for (int c = 0; c < 3; ++c) {
        planes[c] = in.Bytes(planeNames[c], plane);
    }
    // The grid has one more layer and one more column than the cells: for X 4 and Z 2 that is 3 *
    // 5 = 15 values, or 60 bytes.
    const uint8_t* grid = in.Words("the grid", uint64_t(z + 1) * (x + 1));
    const uint8_t* pairs = in.Words("the pair runs", kEditorPairRunValues);
    const int32_t details = in.I32("the detail count");
    if (!in.Failed() && details != 0)
        in.Fail("detail objects do not travel in frames (count " + std::to_string(details) + ")");
    // Past this point none of the plane, grid and pair pointers is null and each length is proven,
    // so the loops below need no checks.
    if (in.Failed())
        return;
    frame->Colours.resize(size_t(x) * y * z);
    for (uint32_t iz = 0; iz < z; ++iz)
        for (uint32_t ix = 0; ix < x; ++ix)
            for (uint32_t iy = 0; iy < y; ++iy) {
                // The source strides count the extra row and entry, the target strides do not.
                // With X 4 and Y 3, the cell iz 1, ix 2, iy 1 is read from (1 * 5 + 2) * 4 + 1 =
                // 29 and written to 1 + 3 * (2 + 4 * 1) = 19.
                const size_t from = (size_t(iz) * (x + 1) + ix) * (y + 1) + iy;
                // Plane 0 fills the low byte, plane 1 the next and plane 2 bits 16 to 23; the top
                // byte stays 0.
                frame->Colours[iy + size_t(y) * (ix + size_t(x) * iz)] =
                    uint32_t(planes[2][from]) << 16 | uint32_t(planes[1][from]) << 8 | planes[0][from];
            }
    frame->Grid.resize(size_t(z + 1) * (x + 1));
    for (size_t i = 0; i < frame->Grid.size(); ++i)
        frame->Grid[i] = int32_t(Word(grid + 4 * i));
    frame->PairRuns.resize(kEditorPairRunValues);
    for (size_t i = 0; i < frame->PairRuns.size(); ++i)
        frame->PairRuns[i] = int32_t(Word(pairs + 4 * i));
}

// The order of reads in each case is the wire order of that kind. Faults are left in the reader
// for ReadEditorRequest to find, so a case may leave the request half filled.
void ReadFields(BodyReader& in, EditorRequest* r)
{
    switch (r->Kind) {
    case EditorRequestKind::GetRevisionString:
    case EditorRequestKind::GetDataBankName:
    case EditorRequestKind::EnableLighting:
    case EditorRequestKind::SetInGameView:
        r->Value = in.I32("the value");
        break;
    case EditorRequestKind::AllocFrame:
        r->FrameSize = in.U16("the frame size");
        break;
    case EditorRequestKind::FreeFrame:
    case EditorRequestKind::AddFrameRef:
    case EditorRequestKind::AddVisRef:
    case EditorRequestKind::RemoveVisRef:
        r->FrameIndex = FrameIndex(in);
        break;
    case EditorRequestKind::UpdateFrame:
        // Read without FrameIndex, because here the heightmap's special index is valid beside the
        // slots.
        r->FrameIndex = in.U16("the frame index");
        r->FrameSize = in.U16("the frame size");
        r->Version = in.I32("the version");
        // A failed read leaves the index at 0 or the other fields unread, so the choice of branch
        // below would mean nothing.
        if (in.Failed())
            break;
        if (r->FrameIndex == kEditorHeightmapFrame) {
            r->HeightmapSize = in.I32("the heightmap size");
            if (!in.Failed())
                r->Heights = ReadHeights(in, r->HeightmapSize);
        } else if (r->FrameIndex >= kEditorFrameSlots) {
            in.Fail("frame index " + std::to_string(r->FrameIndex) + " is neither a slot nor the heightmap");
        } else {
            ReadLandFrame(in, &r->Frame);
        }
        break;
    case EditorRequestKind::GetHeightmapPolyCount:
        r->HeightmapSize = in.I32("the heightmap size");
        // Without this test a missing size would reach ReadHeights as 0, needlessly, since the
        // first error is the one reported.
        if (!in.Failed())
            r->Heights = ReadHeights(in, r->HeightmapSize);
        break;
    case EditorRequestKind::GameCollision:
        in.Floats(&r->Start, "the collision start");
        in.Floats(&r->Velocity, "the collision velocity");
        r->Steps = in.I32("the collision steps");
        // The bound keeps a single request from asking for an unlimited number of steps.
        if (!in.Failed() && (r->Steps < 1 || r->Steps > kEditorMaxCollisionSteps))
            in.Fail("the collision steps " + std::to_string(r->Steps) + " are not 1 to " +
                    std::to_string(kEditorMaxCollisionSteps));
        break;
    case EditorRequestKind::SetThemeAndTime:
        r->Text = in.Text("the theme");
        r->Time = in.Text("the time of day");
        break;
    case EditorRequestKind::LoadMaterialFile:
    case EditorRequestKind::TestRandomLand:
    case EditorRequestKind::ExportZefMesh:
        r->Text = in.Text("the name");
        break;
    case EditorRequestKind::PlayEFMV:
        r->Text = in.Text("the movie name");
        r->NoCameraManager = in.U8("the camera flag") != 0;
        break;
    case EditorRequestKind::ParticleCommand:
        r->Value = in.I32("the particle command");
        in.Floats(&r->Start, "the effect position");
        r->Text = in.Text("the effect name");
        r->EffectId = in.I32("the effect id");
        r->EffectValue = in.I32("the effect value");
        break;
    default: // no fields
        break;
    }
}

} // namespace

// Accepts values outside the enum as well, so a kind can be named in a message before it has been
// checked.
const char* EditorRequestName(EditorRequestKind kind)
{
    return size_t(kind) < size_t(EditorRequestKind::Count) ? kRequestNames[size_t(kind)] : "Edit.?";
}

// Answers true with a filled request, or false with an empty one and the reason in error, which
// may be null. A body shorter than the header fails in the reader like any other missing field.
// Bytes that no field and no reference covers are not reported.
bool ReadEditorRequest(const uint8_t* body, uint32_t length, EditorRequest* request, std::string* error)
{
    *request = EditorRequest();
    BodyReader in(body, length);
    const uint16_t kind = in.U16("the kind");
    const uint16_t zero = in.U16("the kind");
    if (!in.Failed() && kind >= uint16_t(EditorRequestKind::Count))
        in.Fail("kind " + std::to_string(kind) + " is no request");
    if (!in.Failed() && zero != 0)
        in.Fail("the word after the kind is not 0");
    if (!in.Failed()) {
        // The cast comes after the range check, so ReadFields sees only kinds of the enum.
        request->Kind = EditorRequestKind(kind);
        ReadFields(in, request);
    }
    if (in.Failed()) {
        // The text is copied out because the reader, which owns it, ends with this call.
        if (error != nullptr)
            *error = in.GetError();
        *request = EditorRequest();
        return false;
    }
    return true;
}

// Each answer starts with these four bytes, and GetStatus depends on the status being bytes 2 and
// 3.
EditorAnswer::EditorAnswer(uint16_t kind, uint16_t status)
{
    U16(kind);
    U16(status);
}

// The reason is the whole content; the kind alone marks the answer as an error, as its status is
// 0.
EditorAnswer EditorAnswer::Error(const std::string& reason)
{
    EditorAnswer answer(kEditorErrorKind, 0);
    answer.Text(reason);
    return answer;
}

uint16_t EditorAnswer::GetStatus() const
{
    return uint16_t(m_Body[2] | m_Body[3] << 8);
}

EditorAnswer& EditorAnswer::U8(uint8_t value)
{
    m_Body.push_back(value);
    return *this;
}

EditorAnswer& EditorAnswer::U16(uint16_t value)
{
    m_Body.push_back(uint8_t(value));
    m_Body.push_back(uint8_t(value >> 8));
    return *this;
}

// Shifting the unsigned copy gives fixed results for negative values: -2 is written as FE FF FF
// FF.
EditorAnswer& EditorAnswer::I32(int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        m_Body.push_back(uint8_t(v >> (8 * i)));
    return *this;
}

// Sends the bit pattern unchanged, so NaN and infinity are not stopped on this side.
EditorAnswer& EditorAnswer::F32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return I32(int32_t(bits));
}

// A 16-bit length goes in front, so a longer text is cut to 65,535 bytes. The cut counts bytes and
// may fall inside a multi-byte character.
EditorAnswer& EditorAnswer::Text(const std::string& text)
{
    const size_t n = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    U16(uint16_t(n));
    m_Body.insert(m_Body.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
    return *this;
}

// The count goes first as 32 bits, then the values, so an empty list is sent as a lone 0.
EditorAnswer& EditorAnswer::Floats(const std::vector<float>& values)
{
    I32(int32_t(values.size()));
    for (float v : values)
        F32(v);
    return *this;
}

// Writes the header that ReadEditorRequest checks: the kind, then a word that must be 0.
EditorRequestWriter::EditorRequestWriter(EditorRequestKind kind)
{
    U16(uint16_t(kind));
    U16(0);
}

EditorRequestWriter& EditorRequestWriter::U8(uint8_t value)
{
    m_Fixed.push_back(value);
    return *this;
}

EditorRequestWriter& EditorRequestWriter::U16(uint16_t value)
{
    m_Fixed.push_back(uint8_t(value));
    m_Fixed.push_back(uint8_t(value >> 8));
    return *this;
}

EditorRequestWriter& EditorRequestWriter::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_Fixed.push_back(uint8_t(value >> (8 * i)));
    return *this;
}

EditorRequestWriter& EditorRequestWriter::I32(int32_t value)
{
    return U32(uint32_t(value));
}

EditorRequestWriter& EditorRequestWriter::F32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return U32(bits);
}

// Copies the bytes, so the caller's buffer may go at once. The place of the offset is noted before
// a 0 is written there, because the offset is unknown until all fixed fields are in.
EditorRequestWriter& EditorRequestWriter::Ref(const void* bytes, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_Refs.push_back({m_Fixed.size(), std::vector<uint8_t>(p, p + length)});
    U32(0);
    return U32(length);
}

// Appends the referenced data behind the fixed fields in the order of the Ref calls and fills in
// the offsets. Header plus one reference make 12 fixed bytes, so a 5-byte text gets offset 12 and
// the body ends at 17. It works on a copy, so the writer stays unchanged and can be finished
// again.
std::vector<uint8_t> EditorRequestWriter::Finish() const
{
    std::vector<uint8_t> body = m_Fixed;
    for (const Pending& ref : m_Refs) {
        const uint32_t offset = uint32_t(body.size());
        // Overwrites only the four placeholder bytes; the length right after them was already
        // final.
        for (int i = 0; i < 4; ++i)
            body[ref.At + size_t(i)] = uint8_t(offset >> (8 * i));
        body.insert(body.end(), ref.Bytes.begin(), ref.Bytes.end());
    }
    return body;
}
