/*
 * Turns program arguments and configuration text into switches. ZefBuildCommandLine joins the
 * arguments into one line, quoting those with blanks so that ZefSplitSwitches gives them back
 * whole. ZefNormaliseConfigText flattens multi-line text into one line and drops switches disabled
 * with "//". The published argument list is a separate copy shared by the whole program.
 */
#include "engine/kernel/app/ZefCommandLine.h"

#include <optional>

namespace {
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Empty optional means nothing is published, which differs from a published list with no entries.
std::optional<std::vector<std::string>> s_Arguments;
} // namespace

std::vector<std::string> ZefSplitSwitches(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && IsSpace(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string token;
        // A token that opens with a quote ends at the next quote even without a blank after it: "a
        // b"c gives a b and then c. Without a closing quote it takes the rest of the line.
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string::npos ? n : close;
            token = line.substr(i + 1, end - i - 1);
            i = close == std::string::npos ? n : close + 1;
        } else {
            // Quotes further in group a value with blanks: /LEVEL:"Big Hill".
            bool quoted = false;
            while (i < n && (quoted || !IsSpace(line[i]))) {
                if (line[i] == '"')
                    quoted = !quoted;
                else
                    token += line[i];
                ++i;
            }
        }
        // An empty pair of quotes yields no token.
        if (!token.empty())
            tokens.push_back(std::move(token));
    }
    return tokens;
}

std::string ZefNormaliseConfigText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool quoted = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // A run of tabs and line ends becomes one blank, inside quotes too, and none is added at
        // the start or after a blank.
        if (c == '\t' || c == '\n' || c == '\r') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            if (quoted) {
                // Up to the closing quote, which stays.
                size_t j = i + 2;
                while (j < n && text[j] != '"')
                    ++j;
                // The loop's ++i then lands on the closing quote, which is copied and ends the
                // quoted state.
                i = j - 1;
                continue;
            }
            // The switch after "//": up to a blank, tab or line end outside quotes.
            size_t j = i + 2;
            bool inner = false;
            while (j < n) {
                const char d = text[j];
                if (d == '"')
                    inner = !inner;
                else if (!inner && (d == ' ' || d == '\t' || d == '\n' || d == '\r'))
                    break;
                ++j;
            }
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

std::string ZefBuildCommandLine(int argc, const char* const* argv, const char* configName)
{
    std::string line;
    for (int i = 1; argv && i < argc; ++i) {
        if (!argv[i])
            continue;
        std::string arg;
        bool blank = false;
        for (const char* p = argv[i]; *p; ++p) {
            // Quotes inside an argument are dropped, since they would upset the pair put around it
            // below.
            if (*p == '"')
                continue;
            if (IsSpace(*p))
                blank = true;
            arg += *p;
        }
        if (arg.empty())
            continue;
        if (!line.empty())
            line += ' ';
        if (blank)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    if (!line.empty())
        line += ' ';
    // The configuration switch comes last, and is there even without arguments.
    line += "/CONFIG:";
    line += configName ? configName : "";
    return line;
}

void ZefPublishArguments(const std::vector<std::string>& arguments)
{
    s_Arguments = arguments;
}

void ZefClearArguments()
{
    s_Arguments.reset();
}

const std::vector<std::string>* ZefGetArguments()
{
    // Points at the stored list itself, so it must not be used after ZefClearArguments.
    return s_Arguments ? &*s_Arguments : nullptr;
}
