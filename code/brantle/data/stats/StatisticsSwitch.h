#pragma once
// The switch the statistics options set: while it is off, damage events and row additions leave
// the statistics records as they are. On at start.
void ZNSetStatisticsEnabled(bool enabled);
bool ZNStatisticsEnabled();
