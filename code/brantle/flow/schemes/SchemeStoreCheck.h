#pragma once
// The player's schemes as the save game gives them ("DATA.Schemes") are outside input: before any
// menu reads them, records that are no schemes and schemes beyond the list's limit are dropped,
// names that are empty, taken, too long or hold an action string's separators are replaced by a
// free proposed name, no scheme is kept from deletion, and every setting is brought into the
// range the editor keeps. Main thread only.

// A save game without the list gets an empty one in the save's section. True when anything changed
// or was made (the save game is then worth writing); false when a value of that name is no list.
bool CheckStoredSchemes();
