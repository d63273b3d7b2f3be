/*
 * Reads "name = value" lines into a list of entries and looks values up by name.
 * ZefReadUserSettings finds the file, reads it whole and hands the text to Parse, which fills the
 * list that Get later searches. Parse keeps one entry a name, so Get can stop at its first match.
 * A bad line costs only itself: it is counted and the rest still load.
 */
#include "engine/runtime/base/ZefUserSettings.h"

#include "engine/platform/fs/PlatFile.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefTextBlank.h"
#include "engine/runtime/base/ZefUserFolders.h"

#include <cerrno>
#include <cstring>

namespace {

std::string Trimmed(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && ZefIsBlank(text[begin]))
        ++begin;
    while (end > begin && ZefIsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Equal sizes are checked first, so indexing b by a's length stays in range. Only A to Z are
    // folded; other bytes must match exactly.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

ZefResult ZefUserSettings::Parse(const std::string& text)
{
    m_Entries.clear();
    m_Skipped = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t length = end - start;
        // The "?" stands for an overlong line: it is neither empty nor a comment, so even an
        // overlong comment reaches the check below and is counted as skipped.
        const std::string line = length > kMaxLineBytes ? std::string("?") : Trimmed(text, start, end);
        // After a last line without '\n' this is one past the size, which ends the loop.
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // The first '=' splits the line, so "A\B = x=y" gives the name "A\B" and the value "x=y".
        const size_t equals = line.find('=');
        if (length > kMaxLineBytes || equals == std::string::npos) {
            ++m_Skipped;
            continue;
        }
        std::string name = Trimmed(line, 0, equals);
        std::string value = Trimmed(line, equals + 1, line.size());
        // Get builds its name from C strings, so a name holding a null byte could never be found.
        if (name.empty() || name.find('\0') != std::string::npos) {
            ++m_Skipped;
            continue;
        }
        if (value.size() > kMaxValueBytes)
            value.resize(kMaxValueBytes);
        bool replaced = false;
        // A repeated name overwrites the value in place; the entry keeps its first position and
        // spelling.
        for (Entry& entry : m_Entries) {
            if (EqualIgnoringCase(entry.Name, name)) {
                entry.Value = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_Entries.push_back({std::move(name), std::move(value)});
    }
    return m_Skipped > 0 ? S_FALSE : S_OK;
}

bool ZefUserSettings::Get(const char* keyPath, const char* valueName, std::string* value) const
{
    if (keyPath == nullptr || valueName == nullptr)
        return false;
    const std::string name = std::string(keyPath) + "\\" + valueName;
    for (const Entry& entry : m_Entries) {
        if (EqualIgnoringCase(entry.Name, name)) {
            if (value != nullptr)
                *value = entry.Value;
            return true;
        }
    }
    return false;
}

ZefResult ZefReadUserSettings(ZefUserSettings* settings)
{
    if (settings == nullptr)
        return E_POINTER;
    // Parsing no text only empties the settings: it cannot fail.
    (void)settings->Parse("");
    const std::string folder = ZefUserFolder(ZefUserFolderKind::Config);
    if (folder.empty())
        return S_FALSE;
    const std::string path = folder + "/" + kZefUserSettingsFileName;
    std::string text;
    if (!PlatReadRegularFile(path.c_str(), ZefUserSettings::kMaxFileBytes, text)) {
        if (errno == ENOENT || errno == ENOTDIR)
            return S_FALSE;
        ZefReportErrorF("The settings file '%.*s' cannot be read: %s\n", kZefReportEchoMax, path.c_str(),
                        errno == EINVAL || errno == EISDIR ? "it is not a regular file"
                        : errno == EFBIG                   ? "it is too large"
                                                           : std::strerror(errno));
        return E_FAIL;
    }
    const ZefResult r = settings->Parse(text);
    // S_FALSE comes back here as well as for a missing file; a skipped line count above zero tells
    // the two apart.
    if (r == S_FALSE)
        ZefReportErrorF("The settings file '%.*s': %zu line(s) that are not \"name = value\" were skipped\n",
                        kZefReportEchoMax, path.c_str(), settings->GetSkippedLineCount());
    return r;
}
