#pragma once
// The default controls and the texts that name them.
#include <cstdint>

class Bank;
class InputMappingDetails;

// The number of controls of the default mapping.
constexpr uint32_t kDefaultControlCount = 45;

// Appends the default controls to the mapping.
void FillPlayerInputMapping(InputMappingDetails* mapping);
// The controls' binding-name values, the key, mouse and pad names (the full language bank).
void FillControlTexts(Bank& bank);
// The controls menu's words and the pages' captions (the front end's language bank).
void FillControlCaptions(Bank& bank);
