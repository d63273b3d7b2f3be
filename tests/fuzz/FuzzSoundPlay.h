// Plays an object bank's bytes: every object it reads (object groups with their parts and delays,
// layered beds, sample choices) makes an instance over a small sample bank, plays and is updated a
// few times, then let go. Whatever the bank holds, the system runs on and shuts down with nothing
// left over; a bank the reader takes must play without undefined behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

void FuzzPlayObjectBank(const uint8_t* data, size_t size);
