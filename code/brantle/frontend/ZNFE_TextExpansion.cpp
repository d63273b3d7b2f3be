#include "code/brantle/frontend/ZNFE_TextExpansion.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kTextExpansionLimit = kZNFE_ExpansionBufferSize - 1;

struct TextExpansionRun
{
    ZNFE_TextLookup Lookup;
    void* User;
    std::string* Out;
    int Lookups = 0;
    bool Full = false;
    bool TooLong = false;
    bool Cut = false;
};

// The output must not be over the limit on entry, or the unsigned room would wrap. With 4070 bytes
// held and 5 to add, 1 goes in and TooLong is set.
void TextExpansionAppend(TextExpansionRun& run, const char* text, size_t length)
{
    const size_t room = kTextExpansionLimit - run.Out->size();
    if (length > room) {
        length = room;
        run.TooLong = true;
    }
    run.Out->append(text, length);
}

void TextExpansionWalk(TextExpansionRun& run, const char* text, int depth)
{
    const char* cursor = text;
    while (*cursor != '\0' && !run.Full) {
        const char* start = std::strstr(cursor, "/*");
        if (start == nullptr) {
            TextExpansionAppend(run, cursor, std::strlen(cursor));
            return;
        }
        TextExpansionAppend(run, cursor, size_t(start - cursor));
        const char* nameStart = start + 2;
        const char* end = std::strstr(nameStart, "*/");
        if (end == nullptr) {
            ZefReportErrorF("ERROR: Could not find end of substring: '%.*s'\n", kZefReportEchoMax, nameStart);
            return;
        }
        std::string name(nameStart, size_t(end - nameStart));
        if (name.find("/*") != std::string::npos)
            ZefReportErrorF("ERROR: Found beginning of new substring before finding end of current substring: '%.*s'\n",
                            int(std::min<size_t>(name.find("/*"), kZefReportEchoMax)), name.c_str());
        if (name.size() > kZNFE_MaxExpansionNameLength)
            name.resize(kZNFE_MaxExpansionNameLength);
        cursor = end + 2;
        // The outer text is depth 0, so a value that names itself once is looked up 8 times and
        // then cut.
        if (depth >= kZNFE_MaxExpansionDepth || run.Lookups >= kZNFE_MaxExpansionLookups) {
            if (!run.Cut)
                ZefReportErrorF("ERROR: Substring nested too deep or too often, not expanded: '%s'\n", name.c_str());
            run.Cut = true;
            continue;
        }
        ++run.Lookups;
        std::string value;
        if (!run.Lookup(name.c_str(), &value, run.User)) {
            ZefReportErrorF("ERROR: Could not find substring: '%s'\n", name.c_str());
            continue;
        }
        // The walk reads this level's own copy of the value, which deeper lookups cannot change.
        TextExpansionWalk(run, value.c_str(), depth + 1);
    }
}

bool TextExpansionDataLookup(const char* name, std::string* text, void*)
{
    DataResourceKind kind = kDRK_Undefined;
    if (ZNGetDataType(name, &kind) != S_OK || kind != kDRK_String)
        return false;
    const char* value = nullptr;
    if (ZNGetDataString(name, &value) != S_OK || value == nullptr)
        return false;
    *text = value;
    return true;
}

} // namespace

void ZNFE_ExpandTextInto(const char* text, std::string* out, ZNFE_TextLookup lookup, void* user)
{
    if (text == nullptr || out == nullptr || lookup == nullptr)
        return;
    if (out->size() > kTextExpansionLimit)
        out->resize(kTextExpansionLimit);
    TextExpansionRun run{lookup, user, out};
    TextExpansionWalk(run, text, 0);
    if (run.TooLong)
        ZefReportError("ERROR: Extpanded string too long\n");
}

// The text must not point into an earlier result: clearing the buffer would wipe it before it is
// read.
const char* ZNFE_ExpandText(const char* text, bool startNew)
{
    static std::string s_Expansion;
    if (startNew)
        s_Expansion.clear();
    ZNFE_ExpandTextInto(text, &s_Expansion, TextExpansionDataLookup, nullptr);
    return s_Expansion.c_str();
}
