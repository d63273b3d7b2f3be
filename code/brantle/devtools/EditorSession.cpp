/*
 * Turns one request body into one answer body for the level editor. Handle decodes the body, holds
 * back everything but the handshake until that has come, and lets Answer carry the request out
 * against the slot table and the world. The slots and the heightmap version record what the world
 * was last given, so an update with an unchanged version costs no rebuild. Both must be forgotten
 * whenever the world loses its frames, or later updates would be skipped as already applied.
 */
#include "code/brantle/devtools/EditorSession.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "engine/runtime/base/ZefReportError.h"

namespace {

const char* const kRevisionTexts[] = {
    "V0.1 Created Editor Exchange Revision Class!",
    "V0.2 Tested version control code.",
    "V0.3 Added land frame values. V0.4 Added the parent matrix. V0.5 Added a version number for the graphical "
    "form of land frames. V0.6 Added detail objects. V0.7 Added collision data. V0.8 Added heightmap data. V0.9 "
    "Added heightmap blend data. V0.91 Added polygon counts. V0.92 Added theme and time of day. V0.93 Added "
    "heightmap bounds and removed the old flags. V0.94 Added particle-editor details.",
};

} // namespace

// The index counts array entries, not version numbers: 2 gives the long text that starts at V0.3,
// and 3 gives null, which Answer turns into a refusal.
const char* EditorSession::GetRevisionText(uint32_t index)
{
    return index < 3 ? kRevisionTexts[index] : nullptr;
}

// Looks at each cell's four corners and counts two triangles if one of them is above 0. In a 3 x 3
// map where only the centre is raised, all four cells touch it and the result is 8; with only the
// first height raised it is 2.
int32_t EditorSession::CountHeightmapPolygons(const std::vector<float>& heights, int32_t size)
{
    // The loops read one row and one column ahead, so the vector must hold exactly size x size
    // heights. A size below 2 has no cell.
    if (size < 2 || heights.size() != size_t(size) * size_t(size))
        return 0;
    int32_t polygons = 0;
    for (int32_t row = 0; row + 1 < size; ++row)
        for (int32_t column = 0; column + 1 < size; ++column) {
            const size_t at = size_t(row) * size_t(size) + size_t(column);
            if (heights[at] > 0.0f || heights[at + 1] > 0.0f || heights[at + size_t(size)] > 0.0f ||
                heights[at + size_t(size) + 1] > 0.0f)
                polygons += 2;
        }
    return polygons;
}

// A leading dot or slash, a ".." or "//" anywhere and any character outside the list each refuse
// the path. So "maps/a-1.dat" passes, while "a..b", "C:x" and a name with a space or backslash do
// not.
bool EditorSession::IsPlainRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '.')
        return false;
    if (path.find("..") != std::string::npos || path.find("//") != std::string::npos)
        return false;
    for (char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.' || c == '/';
        if (!plain)
            return false;
    }
    return true;
}

// Clears the session's records only and calls nothing in the world. The handshake stays done, so
// the same editor can go on by allocating slots again.
void EditorSession::ForgetWorld()
{
    m_Slots.Clear();
    m_HeightmapKnown = false;
}

// The slot table picks the frames and the world removes them, which keeps the two in step.
void EditorSession::TakeOutHidden()
{
    for (uint16_t index : m_Slots.TakeOutHidden())
        m_World.TakeOutFrame(index);
}

void EditorSession::Invalidate(uint32_t frameIndex)
{
    // The heightmap has no slot, so its index must be caught before the slot range is looked at.
    if (frameIndex == kEditorHeightmapFrame)
        m_HeightmapKnown = false;
    else
        m_Slots.Invalidate(uint16_t(frameIndex < EditorFrameSlots::kSlots ? frameIndex : EditorFrameSlots::kSlots));
}

// Gives a newly handed out slot its first visibility reference. Without it TakeOutHidden could
// remove the frame before the editor had asked for it to be shown.
void EditorSession::GiveVisRef(uint16_t index)
{
    m_Slots.AddVisRef(index);
}

// An unreadable body ends the conversation, even as the first message. A readable request that
// comes before the handshake is only refused, and the editor may still send its handshake on the
// same connection.
EditorSession::Outcome EditorSession::Handle(const uint8_t* body, uint32_t length)
{
    Outcome outcome;
    EditorRequest request;
    std::string error;
    if (!ReadEditorRequest(body, length, &request, &error)) {
        ZefReportErrorF("Editor interface: a frame is refused: %s; the editor is dropped\n", error.c_str());
        outcome.Answer = EditorAnswer::Error(error).GetBody();
        outcome.Drop = true;
        return outcome;
    }
    if (!m_HandshakeDone && request.Kind != EditorRequestKind::Handshake) {
        ZefReportError("First message from editor to editor interface service is NOT a handshake message!\n");
        outcome.Answer = EditorAnswer(uint16_t(request.Kind), kEditorRefused).GetBody();
        return outcome;
    }
    EditorAnswer answer(uint16_t(request.Kind), kEditorDone);
    Answer(request, &answer);
    outcome.Answer = answer.GetBody();
    return outcome;
}

// The answer arrives marked done and the cases append their fields to it. A refusal replaces the
// whole answer rather than changing its status, so no fields written earlier can remain behind a
// refused status.
void EditorSession::Answer(const EditorRequest& r, EditorAnswer* answer)
{
    const EditorAnswer refused(uint16_t(r.Kind), kEditorRefused);
    switch (r.Kind) {
    case EditorRequestKind::Handshake:
        m_HandshakeDone = true;
        answer->I32(kRevision);
        return;
    case EditorRequestKind::GetRevisionString:
        if (r.Value < 0 || GetRevisionText(uint32_t(r.Value)) == nullptr)
            *answer = refused;
        else
            answer->Text(GetRevisionText(uint32_t(r.Value)));
        return;
    // The name is looked up only for indices 0 to 29; a null name is refused just like an index
    // out of range.
    case EditorRequestKind::GetDataBankName: {
        const char* name =
            r.Value >= 0 && uint32_t(r.Value) < kDataBanks ? ZNGetDataBankName(uint32_t(r.Value)) : nullptr;
        if (name == nullptr)
            *answer = refused;
        else
            answer->Text(name);
        return;
    }
    case EditorRequestKind::AllocFrame: {
        const EditorFrameSlots::Allocation a = m_Slots.Allocate(r.FrameSize);
        // Of the refusals built here this is the only one with a field: one byte, 1, follows the
        // status.
        if (!a.Given) {
            *answer = refused;
            answer->U8(1);
            return;
        }
        GiveVisRef(a.Index);
        answer->U16(a.Index).U8(a.Overflow ? 1 : 0);
        return;
    }
    case EditorRequestKind::FreeFrame:
    case EditorRequestKind::AddFrameRef:
    case EditorRequestKind::AddVisRef:
    case EditorRequestKind::RemoveVisRef:
        // The four slot operations share this check, so the slot table is never asked to change a
        // slot that is not in use.
        if (!m_Slots.IsUsed(r.FrameIndex)) {
            *answer = refused;
            return;
        }
        if (r.Kind == EditorRequestKind::FreeFrame) {
            // Release tells whether the frame has to leave the world now; while it answers false
            // the world keeps the frame.
            if (m_Slots.Release(r.FrameIndex))
                m_World.TakeOutFrame(r.FrameIndex);
        } else if (r.Kind == EditorRequestKind::AddFrameRef) {
            m_Slots.AddRef(r.FrameIndex);
        } else if (r.Kind == EditorRequestKind::AddVisRef) {
            m_Slots.AddVisRef(r.FrameIndex);
        } else {
            m_Slots.RemoveVisRef(r.FrameIndex);
        }
        return;
    case EditorRequestKind::UpdateFrame:
        UpdateFrame(r, answer);
        return;
    case EditorRequestKind::GetHeightmapBounds:
    case EditorRequestKind::SurroundLand: {
        EditorWorld::HeightmapBounds bounds;
        std::vector<float> heights;
        // The bounds come first: without them the refusal is given before SurroundLand can change
        // any land.
        if (!m_World.GetHeightmapBounds(&bounds) ||
            (r.Kind == EditorRequestKind::SurroundLand && !m_World.SurroundLand(&heights))) {
            *answer = refused;
            return;
        }
        for (float f : bounds.Corner)
            answer->F32(f);
        for (float f : bounds.Extent)
            answer->F32(f);
        answer->I32(bounds.Columns).I32(bounds.Rows);
        if (r.Kind == EditorRequestKind::SurroundLand)
            answer->Floats(heights);
        return;
    }
    case EditorRequestKind::GetHeightmapPolyCount:
        answer->I32(CountHeightmapPolygons(r.Heights, r.HeightmapSize));
        return;
    case EditorRequestKind::GameCollision: {
        const EditorWorld::CollisionResult hit = m_World.Collide(r.Start, r.Velocity, r.Steps);
        // The word is sent whether or not something was hit. A miss still fills the three bytes,
        // with 255, 0, 0, so the answer has the same length either way.
        answer->U16(hit.Word);
        if (hit.Hit)
            answer->U8(hit.Bytes[0]).U8(hit.Bytes[1]).U8(hit.Bytes[2]);
        else
            answer->U8(255).U8(0).U8(0);
        return;
    }
    case EditorRequestKind::SetThemeAndTime:
        if (!m_World.SetThemeAndTime(r.Text, r.Time))
            *answer = refused;
        return;
    case EditorRequestKind::ShowWater:
    case EditorRequestKind::HideWater:
        m_World.ShowWater(r.Kind == EditorRequestKind::ShowWater);
        return;
    case EditorRequestKind::EnableLighting:
        m_World.EnableLighting(r.Value != 0);
        return;
    case EditorRequestKind::ReshadowEverything:
        m_World.ReshadowEverything();
        return;
    case EditorRequestKind::UpdateCamera:
        m_World.UpdateCamera();
        return;
    case EditorRequestKind::SetInGameView:
        m_World.SetInGameView(r.Value != 0);
        return;
    case EditorRequestKind::LoadMaterialFile:
    case EditorRequestKind::FlushLandscapeHandles:
        // A refused path leaves the slots alone. Past this check they are forgotten before the
        // rebuild is tried, so even a failed rebuild leaves the session with no slots and no known
        // heightmap.
        if (r.Kind == EditorRequestKind::LoadMaterialFile && !IsPlainRelativePath(r.Text)) {
            *answer = refused;
            return;
        }
        ForgetWorld();
        if (!m_World.RebuildWorld(r.Text))
            *answer = refused;
        return;
    case EditorRequestKind::TestRandomLand:
        // Only the castle theme has a random land to try.
        if (r.Text != "CAMELOT" || !m_World.TestRandomLand()) {
            *answer = refused;
            return;
        }
        // The random land took the place of the editor's frames.
        ForgetWorld();
        return;
    case EditorRequestKind::PlayEFMV:
        if (!m_World.PlayMovie(r.Text, r.NoCameraManager))
            *answer = refused;
        return;
    case EditorRequestKind::ParticleCommand: {
        int32_t out = 0;
        if (!m_World.ParticleCommand(r.Value, r.Start, r.Text, r.EffectId, r.EffectValue, &out))
            *answer = refused;
        else
            answer->I32(out);
        return;
    }
    case EditorRequestKind::ExportZefMesh:
        if (!IsPlainRelativePath(r.Text) || !m_World.ExportMesh(r.Text))
            *answer = refused;
        return;
    // Every case above returns, so only Count and values outside the enum reach the refusal after
    // the switch.
    case EditorRequestKind::Count:
        break;
    }
    *answer = refused;
}

// Applies new heightmap or land frame data unless its version is already in place. Zero polygons
// is the answer both for a skipped update and for the heightmap. The index in the answer may
// differ from the one sent, and the editor has to use it from then on.
void EditorSession::UpdateFrame(const EditorRequest& r, EditorAnswer* answer)
{
    if (r.FrameIndex == kEditorHeightmapFrame) {
        // The editor's "no version yet" at the heightmap counts as version 0.
        const int32_t version = r.Version == -2 ? 0 : r.Version;
        // The known flag is tested as well because the stored version starts at 0, which is also a
        // version the editor can send.
        if (m_HeightmapKnown && version == m_HeightmapVersion) {
            answer->I32(0).U16(r.FrameIndex);
            return;
        }
        if (!m_World.SetHeightmap(r.Heights, r.HeightmapSize)) {
            *answer = EditorAnswer(uint16_t(r.Kind), kEditorRefused);
            return;
        }
        // Recorded only after the world took the heights, so a refused update can be sent again
        // under the same version.
        m_HeightmapKnown = true;
        m_HeightmapVersion = version;
        answer->I32(0).U16(r.FrameIndex);
        return;
    }
    uint16_t index = r.FrameIndex;
    if (!m_Slots.IsUsed(index)) {
        *answer = EditorAnswer(uint16_t(r.Kind), kEditorRefused);
        return;
    }
    if (m_Slots.IsCurrent(index, r.Version)) {
        answer->I32(0).U16(index);
        return;
    }
    // The largest product, 255 x 255 x 255 = 16581375, fits in 32 bits.
    const uint32_t voxels = uint32_t(r.Frame.XSize) * r.Frame.YSize * r.Frame.ZSize;
    if (r.FrameSize > m_Slots.GetSize(index) || voxels > m_Slots.GetSize(index)) {
        // Grown beyond its slot: the old slot lets go and the frame moves to a new one.
        const uint16_t wanted = uint16_t(voxels > r.FrameSize ? (voxels < 0xFFFF ? voxels : 0xFFFF) : r.FrameSize);
        // Asks for the larger of the two sizes, held to 16 bits. 20 x 20 x 20 voxels with a
        // FrameSize of 4096 ask for 8000; 70000 voxels ask for 65535, and the check below then
        // gives back a slot too small for them.
        const EditorFrameSlots::Allocation a = m_Slots.Allocate(wanted);
        if (!a.Given || m_Slots.GetSize(a.Index) < voxels) {
            if (a.Given)
                (void)m_Slots.Release(a.Index);
            *answer = EditorAnswer(uint16_t(r.Kind), kEditorRefused);
            return;
        }
        // The old slot is let go only once the new one is certain, so a refusal leaves the old
        // frame standing. If other references keep the old slot, TakeOutHidden can remove its
        // frame once no visibility reference is left.
        if (m_Slots.Release(index))
            m_World.TakeOutFrame(index);
        m_Slots.RemoveVisRef(index);
        index = a.Index;
        GiveVisRef(index);
    }
    m_Slots.SetVersion(index, r.Version);
    const int32_t polygons = m_World.ReplaceFrame(r.Frame, index, m_Slots.GetOffset(index));
    answer->I32(polygons).U16(index);
}
