#pragma once
// Keywords inside frame and decoration names ("SLIPPY", "PERM", "CODE ABCD", ...) and the 32-bit
// keys made of four of their characters.
#include <cstdint>

// Position of the first occurrence of keyword in name, -1 when absent (case-sensitive; the
// search restarts at every character, so "PPERM" holds "PERM").
int FindText(const char* name, const char* keyword);
// The same on copies of both upper-cased, each cut to its first 255 characters.
int FindTextIgnoringCase(const char* name, const char* keyword);
bool HasText(const char* name, const char* keyword);

// The key made of the four characters of text that start at offset, as a little-endian 32-bit
// value (the first character in the low byte). False when the text is shorter than offset + 4.
bool ReadTextKey(const char* text, uint32_t offset, uint32_t* key);
