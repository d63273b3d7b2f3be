#pragma once
// Names a task in the task manager's table: bits 0-11 the entry, bits 12-30 a generation that
// moves on each time the entry is freed, so an id kept past its task's removal finds nothing.
#include <cstdint>

using TaskId = int32_t;

constexpr TaskId kNoTask = -1;
// The root of the task tree: entry 0, generation 0xbabe. It never holds a task object.
constexpr TaskId kRootTaskId = 0xbabe000;
constexpr uint32_t kTaskIdEntryMask = 0xfff;
constexpr uint32_t kTaskIdGenerationStep = 0x1000;
constexpr uint32_t kTaskIdMask = 0x7fffffff;
