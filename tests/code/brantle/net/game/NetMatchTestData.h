#pragma once
// A match as the data banks hold it for the network tests: the records of every Grib, team and
// inventory, two teams ("Reds" in slot 0, "Blues" in slot 1) with one Grib each in play (Gribs 0
// and 1, energy 100), Grib 0 active and team 0 in turn.
#include "engine/kernel/dataresources/XDataResourceManager.h"

#include <cstdint>

void AddNetMatchRecords(XDataResourceManager* data);
// The team in turn and its Grib, as the Grib manager sets them at a turn start.
void SetNetMatchTurn(int32_t team);
void SetNetMatchGribEnergy(int32_t slot, uint16_t energy);
void SetNetMatchTeamComputer(int32_t team, bool computer);
