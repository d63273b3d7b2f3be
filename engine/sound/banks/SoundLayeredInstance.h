#pragma once
// The instance of a layered object: looping sample layers laid out on a two-axis crossfade
// matrix. Two control values (0..1) choose which layers sound and how loud; at most the object's
// limit of layers sound at once, the strongest first, and a change of a control value remixes at
// once (layers that fall out stop, layers that come in start). A play-through is a row of one
// channel per sounding layer; the next waits until no row is alive.
// Each layer's channel draws the object's volume and pitch spreads and its pan or position
// spread for itself, and sits at the instance's pan plus the layer's own pan (2-D) or the
// instance's position plus the layer's own offset (3-D), kept in the per-entry table.
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/support/SoundPointerSet.h"

class SoundSampleChannel;

// The weight of a control value g on one axis for slot s of c (the highest slot), slot width w,
// half crossfade width h and its reciprocal r; edge: the lowest slot does not fade in at the
// bottom and the highest does not fade out at the top.
float SoundLayerWeight(float g, int32_t s, int32_t c, float w, float h, float r, bool edge);

class SoundLayeredInstance : public SoundInstance
{
public:
    explicit SoundLayeredInstance(SoundObject* object);
    ~SoundLayeredInstance() override;

    SoundLayeredInstance* AsLayered() override { return this; }
    int32_t Prepare() override;
    void StopNow() override;
    void StopChannelsOfSample(int32_t sampleBankId) override;

    void SetControlA(float value);
    void SetControlB(float value);
    float GetControlA() const { return m_controlA; }
    float GetControlB() const { return m_controlB; }
    float LayerWeight(int32_t layer) const { return layer >= 0 && layer < m_layers ? m_weights[layer] : 0.0f; }
    bool IsSelected(int32_t layer) const;
    // The channel of a layer in the newest row (none when it does not sound).
    SoundSampleChannel* LayerChannel(int32_t layer);
    int32_t RowCount() { return m_rows.Count(); }

protected:
    bool StartPlayThrough() override;
    void UpdateChannels() override;
    bool PushParameters() override;
    bool ReadyForPlayThrough() const override;

private:
    struct Axis
    {
        int32_t Slots = 0;
        float Width = 0.0f;
        float Half = 0.0f;
        float Reciprocal = 0.0f;
    };
    void Remix();
    void Select(int32_t layer);
    SoundSampleChannel* StartLayer(int32_t layer);
    int32_t LayerVolume(int32_t layer) const;
    void DestroyRow(SoundSampleChannel** row);
    SoundSampleChannel** Row(int32_t rank) { return static_cast<SoundSampleChannel**>(m_rows.MemberAt(rank)); }

    int32_t m_layers = 0;
    int32_t m_maxLayers = 0;
    bool m_edge = false;
    Axis m_axisA;
    Axis m_axisB;
    float m_controlA = 0.0f;
    float m_controlB = 0.0f;
    float* m_weights = nullptr;
    int32_t* m_selected = nullptr; // layer indices, strongest first
    int32_t m_selectedCount = 0;
    float m_threshold = 0.0f;
    // Rows: (layers + 1) words, a channel per layer, then the alive word.
    SoundPointerSet m_rows{2};
};
