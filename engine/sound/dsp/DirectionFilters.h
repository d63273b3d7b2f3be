#pragma once
// The direction tables of ear filters belong to the sound runtime, which installs its look-up here
// at start-up: for a speaker mode and a direction it gives the pair of EarFilter records (first
// output, second output), or answers false and leaves them unchanged when the mode has no table.
struct EarFilter;

using DspDirectionFilterFn = bool (*)(int speakerMode, float azimuth, float elevation, const EarFilter** first,
                                      const EarFilter** second);

void DspSetDirectionFilters(DspDirectionFilterFn lookup);
bool DspFindDirectionFilters(int speakerMode, float azimuth, float elevation, const EarFilter** first,
                             const EarFilter** second);
