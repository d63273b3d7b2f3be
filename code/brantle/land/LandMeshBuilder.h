#pragma once
// What the land asks of the land mesh builder: queueing chunks for a mesh rebuild or a
// relight, working off the queue in budgeted slices, and forgetting a frame that leaves. The
// mesh builder installs itself here while it runs; until then (and in a match without a
// display) a recording builder stands in: it keeps the queues and the chunk flags as the real
// builder would, builds no mesh and computes no lighting, so the land behaves the same.
// Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

class LandFramePseudoEntity;
class PC_LandChunk;

class LandMeshBuilder
{
public:
    // Sets chunk Flags bit 0 and clears bit 1 (once: a queued chunk stays queued); a frame drawn
    // in a sibling batch queues the batch's first chunk instead.
    virtual void QueueChunkRebuild(LandFramePseudoEntity* frame, PC_LandChunk* chunk) = 0;
    // Queues the chunk for relighting once (bit 1).
    virtual void QueueChunkRelight(LandFramePseudoEntity* frame, PC_LandChunk* chunk) = 0;
    // Works on the queues within the budget (lighting only when asked); true while work remains.
    virtual bool FlushRebuilds(bool computeLighting, uint32_t budget) = 0;
    // Clears the queue marks (Flags bits 0 to 2) of every chunk it handled.
    virtual void FinishWork() = 0;
    // Builds one chunk's mesh now (mode 0 empties it: the frame is leaving).
    virtual void BuildChunkMesh(PC_LandChunk* chunk, int mode) = 0;
    // The frame whose transforms the next operations use (null: none).
    virtual void SetCurrentFrame(LandFramePseudoEntity* frame) = 0;
    // Takes every chunk of the frame out of the queues.
    virtual void ForgetFrame(LandFramePseudoEntity* frame) = 0;

protected:
    ~LandMeshBuilder() = default;
};

// The stand-in: queues as the builder does and records what it was asked. Tests read the record;
// Light (when set) plays the lighting computation for each chunk a lit flush works off.
class RecordingLandMeshBuilder : public LandMeshBuilder
{
public:
    struct Entry
    {
        LandFramePseudoEntity* Frame;
        PC_LandChunk* Chunk;
    };

    void QueueChunkRebuild(LandFramePseudoEntity* frame, PC_LandChunk* chunk) override;
    void QueueChunkRelight(LandFramePseudoEntity* frame, PC_LandChunk* chunk) override;
    bool FlushRebuilds(bool computeLighting, uint32_t budget) override;
    void FinishWork() override;
    void BuildChunkMesh(PC_LandChunk* chunk, int mode) override;
    void SetCurrentFrame(LandFramePseudoEntity* frame) override;
    void ForgetFrame(LandFramePseudoEntity* frame) override;

    // Forgets the record and the queues (a new test, a new land).
    void Reset();

    std::vector<Entry> m_Rebuilds;     // pending rebuilds, in queue order
    std::vector<Entry> m_Relights;     // pending relights
    std::vector<PC_LandChunk*> m_Done; // chunks worked off since the last FinishWork
    uint32_t m_Flushes = 0;
    uint32_t m_LitChunks = 0;
    std::vector<PC_LandChunk*> m_Emptied; // BuildChunkMesh mode 0
    LandFramePseudoEntity* m_CurrentFrame = nullptr;
    std::function<void(PC_LandChunk*)> m_Light;
};

// The installed builder, or the program's recording stand-in when none is installed.
LandMeshBuilder* GetLandMeshBuilder();
// builder, or null to withdraw it.
void SetLandMeshBuilder(LandMeshBuilder* builder);
// The stand-in itself (tests inspect and reset it).
RecordingLandMeshBuilder* GetRecordingLandMeshBuilder();
