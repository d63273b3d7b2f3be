#pragma once
// The languages whose texts are installed: a language is offered only when its bank of texts is
// among the data (binary or XML). A game whose data holds one language's texts asks no question
// at its first run, and a language chosen elsewhere (a settings file, the locale) whose texts are
// missing shows that one language.
#include <cstdint>

// Whether the language's bank of texts ("English", "French" ...) is among the data.
bool ZNLanguageHasTexts(uint32_t language);
// How many of the languages the game offers (English, French, German, Italian, Spanish) have
// their texts installed.
uint32_t ZNOfferedLanguagesWithTexts();
