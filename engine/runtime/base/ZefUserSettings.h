#pragma once
// The user's settings file: what the Windows build kept in the system registry, kept here as
// text in the user's config folder ($XDG_CONFIG_HOME/brantle/settings.conf), one value a line
// under the registry's key path and value name:
//
//   # Brantle settings
//   SOFTWARE\Quorvane\Vorple\Language = ENG
//
// Key paths and value names compare without regard to ASCII case (as the registry's do); the
// last line of a name wins. Blank lines and lines starting with '#' or ';' are comments. The
// program only reads the file; a user or an installer writes it.
#include "engine/runtime/base/ZefTypes.h"

#include <string>
#include <vector>

class ZefUserSettings
{
public:
    // The largest file read, the longest line and the longest value kept (a longer value is cut).
    static constexpr size_t kMaxFileBytes = 64 * 1024;
    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr size_t kMaxValueBytes = 160;

    // Replaces what is held with the settings of the text. Lines that are not "name = value"
    // (or are too long) are skipped and counted; S_FALSE when any was, else S_OK.
    ZefResult Parse(const std::string& text);
    // The value of valueName under keyPath ("SOFTWARE\Quorvane\Vorple", "Language"); false when
    // the file has none.
    bool Get(const char* keyPath, const char* valueName, std::string* value) const;

    size_t GetCount() const { return m_Entries.size(); }
    size_t GetSkippedLineCount() const { return m_Skipped; }

private:
    struct Entry
    {
        std::string Name; // key path, '\', value name
        std::string Value;
    };
    std::vector<Entry> m_Entries;
    size_t m_Skipped = 0;
};

// The settings file's name in the user's config folder.
constexpr const char* kZefUserSettingsFileName = "settings.conf";

// Reads the settings file of the user's config folder into settings (emptied first). S_FALSE
// when there is no file; E_FAIL with one log line when it cannot be read (not a regular file,
// larger than kMaxFileBytes); the Parse result otherwise, with one log line for skipped lines.
ZefResult ZefReadUserSettings(ZefUserSettings* settings);
