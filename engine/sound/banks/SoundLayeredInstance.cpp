/*
 * Plays a layered object by giving each layer a weight from the two controls and running channels
 * for the strongest ones. Remix works out the weights, Select keeps the ranking and its threshold,
 * and IsSelected answers from both. StartPlayThrough opens a row of channels for the selected
 * layers, and later control changes adjust the existing rows in place. UpdateChannels clears away
 * ended channels and rows, and finishes the instance when no row and no loop is left. Prepare must
 * run before any of this, since it allocates the weight and ranking arrays.
 */
#include "engine/sound/banks/SoundLayeredInstance.h"

#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundTicks.h"

#include <cstring>

// Each slot fades in around its lower border w * s and out around its upper border w * (s + 1),
// over h on either side. The curves are parabolic, so two neighbours are both above half in the
// middle of a crossfade.
float SoundLayerWeight(float g, int32_t s, int32_t c, float w, float h, float r, bool edge)
{
    float lo = w * float(s) - h;
    float up = w * float(s) + h;
    // Ranges are open below and closed above, so a border value belongs to one side only. The
    // extra test lets in g = 0 when the range starts exactly at 0, as it does for slot 0 without
    // overlap.
    if ((g > lo && g <= up) || (g == lo && lo == 0.0f)) {
        if (s > 0 || !edge) {
            // With w 0.25, h 0.125 and r 4, slot 2 at g 0.5 has lo 0.375, so t is 0.5 and the
            // weight 0.75.
            float t = r * (g - lo);
            return 1.0f - (1.0f - t) * (1.0f - t);
        }
        return 1.0f;
    }
    float lo2 = w * float(s + 1) - h;
    float up2 = w * float(s + 1) + h;
    if (g > lo2 && g <= up2) {
        if (s != c || !edge) {
            // The mirrored curve: slot 1 with the same numbers at g 0.5 also has t 0.5 and weight
            // 0.75.
            float t = r * (g - lo2);
            return 1.0f - t * t;
        }
        return 1.0f;
    }
    // What remains lies outside the slot or on the level stretch between its fades. With w 0.25
    // and h 0.05, slot 1 has full weight from about 0.30 to 0.45.
    if (g <= lo || g > up2)
        return 0.0f;
    return 1.0f;
}

namespace {
// The row's alive word sits after its channels.
uintptr_t& SoundLayerRowAlive(SoundSampleChannel** row, int32_t layers)
{
    // The word has the size of a pointer, so a row can be one array of layers + 1 pointers.
    return reinterpret_cast<uintptr_t&>(row[layers]);
}
} // namespace

SoundLayeredInstance::SoundLayeredInstance(SoundObject* object) : SoundInstance(object, true)
{
    const SoundLayerHeader& h = object->Layers;
    m_layers = object->EntryCount;
    // Compared as unsigned, so a limit too large for int32_t still yields the layer count.
    m_maxLayers = int32_t(uint32_t(m_layers) < h.LayerLimit ? uint32_t(m_layers) : h.LayerLimit);
    m_edge = (h.Flags & (1u << 16)) != 0;
    m_controlA = h.DefaultA;
    m_controlB = h.DefaultB;
    auto axis = [](uint32_t slots, float overlap) {
        Axis a;
        a.Slots = int32_t(slots > 0x7FFFFFFF ? 0x7FFFFFFF : slots);
        // Slots is the highest slot number, so slots 0 to Slots share the range: 3 gives four
        // slots of width 0.25. The 1 is added as a float, since the clamped maximum would overflow
        // as an integer.
        float slotWidth = 1.0f / (float(a.Slots) + 1.0f);
        float width = slotWidth * overlap * 0.01f;
        a.Width = slotWidth;
        a.Half = width * 0.5f;
        // Without overlap there is no fade to scale, and the test avoids a division by zero.
        a.Reciprocal = width != 0.0f ? 1.0f / width : 0.0f;
        return a;
    };
    m_axisA = axis(h.AxisASlots, h.OverlapA);
    m_axisB = axis(h.AxisBSlots, h.OverlapB);
}

SoundLayeredInstance::~SoundLayeredInstance()
{
    while (m_rows.Count() > 0) {
        SoundSampleChannel** row = Row(0);
        m_rows.Remove(row);
        DestroyRow(row);
    }
    SoundFree(m_weights);
    SoundFree(m_selected);
}

int32_t SoundLayeredInstance::Prepare()
{
    if (m_layers > 0) {
        m_weights = static_cast<float*>(SoundAlloc(sizeof(float) * size_t(m_layers)));
        m_selected = static_cast<int32_t*>(SoundAlloc(sizeof(int32_t) * size_t(m_maxLayers > 0 ? m_maxLayers : 1)));
        if (!m_weights || !m_selected) {
            SoundFree(m_weights);
            SoundFree(m_selected);
            m_weights = nullptr;
            m_selected = nullptr;
            // Negative, which SoundObject takes as a failed preparation and answers by deleting
            // the instance.
            return -1;
        }
        std::memset(m_weights, 0, sizeof(float) * size_t(m_layers));
    }
    // No row exists yet, so this only works out the weights and the selection that
    // StartPlayThrough needs.
    Remix();
    return SoundInstance::Prepare();
}

void SoundLayeredInstance::Select(int32_t layer)
{
    if (m_maxLayers <= 0)
        return;
    float weight = m_weights[layer];
    int32_t at = 0;
    while (at < m_selectedCount && m_weights[m_selected[at]] > weight)
        ++at;
    if (at >= m_maxLayers)
        return;
    // Full: the weakest makes room.
    int32_t count = m_selectedCount < m_maxLayers ? m_selectedCount + 1 : m_maxLayers;
    for (int32_t i = count - 1; i > at; --i)
        m_selected[i] = m_selected[i - 1];
    m_selected[at] = layer;
    m_selectedCount = count;
    // The threshold stays 0 until the ranking is full, so no layer is turned away while there is
    // room.
    if (m_selectedCount == m_maxLayers)
        m_threshold = m_weights[m_selected[m_selectedCount - 1]];
}

bool SoundLayeredInstance::IsSelected(int32_t layer) const
{
    if (layer < 0 || layer >= m_layers)
        return false;
    float weight = m_weights[layer];
    if (weight < m_threshold)
        return false;
    if (weight > m_threshold)
        return true;
    // A weight equal to the threshold may have lost its place in a tie, so only the ranking can
    // tell.
    for (int32_t i = 0; i < m_selectedCount; ++i)
        if (m_selected[i] == layer)
            return true;
    return false;
}

int32_t SoundLayeredInstance::LayerVolume(int32_t layer) const
{
    return SoundGainToMillibels(m_weights[layer]) + TotalVolume();
}

SoundSampleChannel* SoundLayeredInstance::StartLayer(int32_t layer)
{
    const SoundObjectEntry& e = m_object->Entries[layer];
    // The layer's place in the per-entry table gives its own pan or position offset.
    SoundSampleChannel* channel = NewChannel(e.BankId, e.Index, 1.0f, layer);
    if (!channel)
        return nullptr;
    // Set before the start, so the layer does not begin at a volume without its weight.
    channel->SetVolume(LayerVolume(layer));
    if (!channel->Start(true)) {
        SoundSampleChannel::Destroy(channel);
        return nullptr;
    }
    return channel;
}

// Ranks all layers for the present control values, then brings every row into line: kept layers
// get a new volume, dropped ones stop, and new ones start in rows still alive.
void SoundLayeredInstance::Remix()
{
    m_selectedCount = 0;
    m_threshold = 0.0f;
    for (int32_t i = 0; i < m_layers; ++i) {
        const SoundObjectEntry& e = m_object->Entries[i];
        float wA = SoundLayerWeight(m_controlA, e.SlotA, m_axisA.Slots, m_axisA.Width, m_axisA.Half, m_axisA.Reciprocal,
                                    m_edge);
        m_weights[i] = wA;
        // The second factor is at most 1 and the threshold does not fall during the pass, so this
        // layer cannot qualify any more. The stored first factor is below the threshold too, so
        // IsSelected rejects it.
        if (wA < m_threshold)
            continue;
        float wB = SoundLayerWeight(m_controlB, e.SlotB, m_axisB.Slots, m_axisB.Width, m_axisB.Half, m_axisB.Reciprocal,
                                    m_edge);
        m_weights[i] = wA * wB;
        if (m_weights[i] >= m_threshold)
            Select(i);
    }
    for (int32_t r = 0; r < m_rows.Count(); ++r) {
        SoundSampleChannel** row = Row(r);
        for (int32_t i = 0; i < m_layers; ++i) {
            bool selected = IsSelected(i);
            if (row[i] && selected) {
                row[i]->SetVolume(LayerVolume(i));
            } else if (row[i]) {
                row[i]->Stop();
                SoundSampleChannel::Destroy(row[i]);
                row[i] = nullptr;
            } else if (selected && SoundLayerRowAlive(row, m_layers) != 0) {
                row[i] = StartLayer(i);
            }
        }
    }
}

void SoundLayeredInstance::SetControlA(float value)
{
    m_controlA = value;
    Remix();
}

void SoundLayeredInstance::SetControlB(float value)
{
    m_controlB = value;
    Remix();
}

SoundSampleChannel* SoundLayeredInstance::LayerChannel(int32_t layer)
{
    if (layer < 0 || layer >= m_layers || m_rows.Count() == 0)
        return nullptr;
    return Row(m_rows.Count() - 1)[layer];
}

bool SoundLayeredInstance::ReadyForPlayThrough() const
{
    auto* self = const_cast<SoundLayeredInstance*>(this);
    for (int32_t r = 0; r < self->m_rows.Count(); ++r)
        if (SoundLayerRowAlive(self->Row(r), m_layers) != 0)
            return false;
    return true;
}

// Starts one more row. It succeeds when at least one selected layer starts; if none does, the row
// is taken out again.
bool SoundLayeredInstance::StartPlayThrough()
{
    BeginPlayThrough();
    // An object with no layers plays nothing, and that is not a failure.
    if (m_layers <= 0)
        return true;
    // The first layer carries the sound: without its sample no other layer starts.
    const SoundObjectEntry& first = m_object->Entries[0];
    if (!Context().HasSample(first.BankId, first.Index)) {
        SoundRecordError(kSoundNoSample);
        return false;
    }
    auto** row = static_cast<SoundSampleChannel**>(SoundAlloc(sizeof(void*) * size_t(m_layers + 1)));
    if (!row) {
        SoundRecordError(kSoundOutOfMemory);
        return false;
    }
    std::memset(row, 0, sizeof(void*) * size_t(m_layers + 1));
    // Inserted before any channel starts, so on failure there is only the bare memory to free.
    if (!m_rows.Insert(row)) {
        SoundFree(row);
        SoundRecordError(kSoundOutOfMemory);
        return false;
    }
    SoundLayerRowAlive(row, m_layers) = 1;
    bool any = false;
    for (int32_t i = 0; i < m_layers; ++i)
        if (IsSelected(i)) {
            row[i] = StartLayer(i);
            any = any || row[i] != nullptr;
        }
    if (!any) {
        m_rows.Remove(row);
        DestroyRow(row);
        return false;
    }
    ReportPlayThrough();
    return true;
}

void SoundLayeredInstance::DestroyRow(SoundSampleChannel** row)
{
    for (int32_t i = 0; i < m_layers; ++i)
        if (row[i]) {
            row[i]->Stop();
            SoundSampleChannel::Destroy(row[i]);
        }
    SoundFree(row);
}

void SoundLayeredInstance::StopNow()
{
    for (int32_t r = 0; r < m_rows.Count(); ++r) {
        SoundSampleChannel** row = Row(r);
        for (int32_t i = 0; i < m_layers; ++i)
            if (row[i]) {
                row[i]->Stop();
                SoundSampleChannel::Destroy(row[i]);
                row[i] = nullptr;
            }
        // The empty row stays in the set, but the cleared word keeps Remix from starting layers in
        // it and no longer blocks the next play-through.
        SoundLayerRowAlive(row, m_layers) = 0;
    }
    SoundInstance::StopNow();
}

// The alive word is left alone, because other layers of the row may go on; UpdateChannels retires
// a row that ends up empty.
void SoundLayeredInstance::StopChannelsOfSample(int32_t sampleBankId)
{
    for (int32_t r = 0; r < m_rows.Count(); ++r) {
        SoundSampleChannel** row = Row(r);
        for (int32_t i = 0; i < m_layers; ++i)
            if (row[i] && row[i]->SampleBankId() == sampleBankId) {
                row[i]->Stop();
                SoundSampleChannel::Destroy(row[i]);
                row[i] = nullptr;
            }
    }
}

void SoundLayeredInstance::UpdateChannels()
{
    // Finishing takes two calls: one finds no row and no loop left and sets the finished state,
    // the next sets stopped and sends the event.
    if (State() == kSoundInstanceFinished) {
        SetState(kSoundInstanceStopped);
        NotifyEvent(kSoundEventFinished);
        return;
    }
    if (State() != kSoundInstanceRunning || IsPaused())
        return;
    // Runs backwards because rows are removed on the way.
    for (int32_t r = m_rows.Count() - 1; r >= 0; --r) {
        SoundSampleChannel** row = Row(r);
        // Layers that ended (their bank went, or their source stopped) leave their slot empty; a
        // row with no layer left sounding is over, or it would keep the sound alive in silence.
        bool sounding = false;
        for (int32_t i = 0; i < m_layers; ++i) {
            if (row[i] && row[i]->IsDone()) {
                SoundSampleChannel::Destroy(row[i]);
                row[i] = nullptr;
            }
            sounding = sounding || row[i] != nullptr;
        }
        if (!sounding)
            SoundLayerRowAlive(row, m_layers) = 0;
        if (SoundLayerRowAlive(row, m_layers) == 0) {
            m_rows.Remove(row);
            DestroyRow(row);
        }
    }
    if (m_rows.Count() == 0 && LoopsLeft() == 0)
        SetState(kSoundInstanceFinished);
}

bool SoundLayeredInstance::PushParameters()
{
    bool ok = true;
    for (int32_t r = 0; r < m_rows.Count(); ++r) {
        SoundSampleChannel** row = Row(r);
        for (int32_t i = 0; i < m_layers; ++i) {
            if (!row[i])
                continue;
            row[i]->Service();
            if (HasChanges()) {
                // The push stands before && so that a failure on one channel does not keep the
                // others from getting their parameters.
                ok = PushChangedParameters(*row[i]) && ok;
                // Set after the push, so the channel ends up with the volume that includes its
                // layer weight.
                row[i]->SetVolume(LayerVolume(i));
            }
        }
    }
    return ok;
}
