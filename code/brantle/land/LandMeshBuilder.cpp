#include "code/brantle/land/LandMeshBuilder.h"

#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"

#include <algorithm>

namespace {

RecordingLandMeshBuilder gRecording;
LandMeshBuilder* gInstalled = nullptr;

// A frame drawn in a sibling batch is rebuilt through the batch's first frame.
void RedirectToBatch(LandFramePseudoEntity*& frame, PC_LandChunk*& chunk)
{
    const PC_LandFrame* f = frame != nullptr ? frame->GetFrame() : nullptr;
    if (f == nullptr || f->m_Siblings.GetCount() < 2)
        return;
    LandFramePseudoEntity* first = GetLandFrame(f->m_Siblings[0]);
    // Frame and chunk are replaced together, and only if the batch's first frame has a chunk;
    // otherwise the request stays with the original pair.
    if (first != nullptr && first->GetChunk(0u) != nullptr) {
        frame = first;
        chunk = first->GetChunk(0u);
    }
}

} // namespace

LandMeshBuilder* GetLandMeshBuilder()
{
    return gInstalled != nullptr ? gInstalled : &gRecording;
}

// Only the pointer changes: work pending in the previous builder is not handed over, and the
// caller keeps ownership.
void SetLandMeshBuilder(LandMeshBuilder* builder)
{
    gInstalled = builder;
}

RecordingLandMeshBuilder* GetRecordingLandMeshBuilder()
{
    return &gRecording;
}

void RecordingLandMeshBuilder::QueueChunkRebuild(LandFramePseudoEntity* frame, PC_LandChunk* chunk)
{
    // Redirecting comes before the flag test, so requests from several frames of one batch
    // collapse into a single entry for the shared chunk.
    RedirectToBatch(frame, chunk);
    if (chunk == nullptr || (chunk->m_Flags & kChunkQueuedForRebuild))
        return;
    // A rebuild takes over from a pending relight, so the relight mark goes. An entry already in
    // m_Relights stays there.
    chunk->m_Flags = uint8_t((chunk->m_Flags | kChunkQueuedForRebuild) & ~kChunkQueuedForRelight);
    m_Rebuilds.push_back({frame, chunk});
}

void RecordingLandMeshBuilder::QueueChunkRelight(LandFramePseudoEntity* frame, PC_LandChunk* chunk)
{
    // A chunk waiting for a rebuild needs no relight of its own.
    if (chunk == nullptr || (chunk->m_Flags & (kChunkQueuedForRebuild | kChunkQueuedForRelight)))
        return;
    chunk->m_Flags |= kChunkQueuedForRelight;
    m_Relights.push_back({frame, chunk});
}

bool RecordingLandMeshBuilder::FlushRebuilds(bool computeLighting, uint32_t budget)
{
    ++m_Flushes;
    // One work unit per chunk: rebuilds first, then relights.
    uint32_t done = 0;
    // Both queues draw on one budget: with 3 rebuilds, 2 relights and a budget of 4, all rebuilds
    // and one relight are done, and the result is true.
    for (std::vector<Entry>* queue : {&m_Rebuilds, &m_Relights}) {
        size_t taken = 0;
        for (; taken < queue->size() && done < budget; ++taken, ++done) {
            PC_LandChunk* chunk = (*queue)[taken].Chunk;
            if (computeLighting && m_Light) {
                m_Light(chunk);
                ++m_LitChunks;
            }
            // The queue flags stay set until FinishWork, so a new rebuild request for this chunk
            // is ignored until then.
            m_Done.push_back(chunk);
        }
        queue->erase(queue->begin(), queue->begin() + ptrdiff_t(taken));
    }
    return !m_Rebuilds.empty() || !m_Relights.empty();
}

void RecordingLandMeshBuilder::FinishWork()
{
    for (PC_LandChunk* chunk : m_Done)
        chunk->m_Flags = uint8_t(chunk->m_Flags & ~(kChunkQueuedForRebuild | kChunkQueuedForRelight | 0x04));
    m_Done.clear();
}

void RecordingLandMeshBuilder::BuildChunkMesh(PC_LandChunk* chunk, int mode)
{
    // Only the emptying mode leaves a trace; other modes do nothing here.
    if (mode == 0)
        m_Emptied.push_back(chunk);
}

void RecordingLandMeshBuilder::SetCurrentFrame(LandFramePseudoEntity* frame)
{
    m_CurrentFrame = frame;
}

void RecordingLandMeshBuilder::ForgetFrame(LandFramePseudoEntity* frame)
{
    for (std::vector<Entry>* queue : {&m_Rebuilds, &m_Relights})
        queue->erase(std::remove_if(queue->begin(), queue->end(), [frame](const Entry& e) { return e.Frame == frame; }),
                     queue->end());
    if (frame != nullptr && frame->GetFrame() != nullptr) {
        const PC_LandFrame* f = frame->GetFrame();
        // m_Done stores chunks without their frame, so they are matched against the frame's
        // children. A chunk left behind would still be written to by FinishWork.
        m_Done.erase(std::remove_if(m_Done.begin(), m_Done.end(),
                                    [f](PC_LandChunk* c) {
                                        for (uint32_t i = 0; i < f->GetChildCount(); ++i)
                                            if (f->GetChild(i) == c)
                                                return true;
                                        return false;
                                    }),
                     m_Done.end());
    }
    if (m_CurrentFrame == frame)
        m_CurrentFrame = nullptr;
}

// The m_Light callback stays set, and the flags of chunks still queued are not cleared.
void RecordingLandMeshBuilder::Reset()
{
    m_Rebuilds.clear();
    m_Relights.clear();
    m_Done.clear();
    m_Emptied.clear();
    m_Flushes = 0;
    m_LitChunks = 0;
    m_CurrentFrame = nullptr;
}
