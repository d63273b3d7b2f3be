#pragma once
// EarFilterSet: the runtime's direction set of ear filters, made once from a small head model
// (every output layout hears through the same set). The ear facing the source hears it first and
// fullest; the far ear later (up to some 0.6 ms), quieter and duller as the head shadows it; a
// source behind loses some of its highest band to the ears' own shadow, so behind and ahead sound
// apart even on two speakers. Directions are held to a grid of 5 degrees of azimuth and 10 of
// elevation; every record's taps centre on the same tap, so only the delays tell the ears apart.
struct EarFilter;

// first: the left ear's record, second: the right ear's (azimuth negative to the left, degrees;
// elevation -90..90). Broken angles count as ahead. Answers true.
bool EarFilterSetLookup(int speakerMode, float azimuth, float elevation, const EarFilter** first,
                        const EarFilter** second);
// Makes the look-up the positioners use (DspSetDirectionFilters).
void EarFilterSetInstall();
