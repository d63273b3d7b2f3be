#pragma once
// The kernel's capacities from the engine's settings table; the default applies only when the
// name is absent.
#include <cstdint>

uint32_t KernelSetting(const char* name, uint32_t defaultValue);
