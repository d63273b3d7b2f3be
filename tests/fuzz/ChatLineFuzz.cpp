// libFuzzer target: arbitrary bytes as a chat line from another machine and as a typed line: the
// first byte picks the kind, the rest splits at NUL bytes into sender, recipient, text and a player
// list. Parsing, name checks, the cut and the history's line breaking stay inside their inputs and
// every cut text is a prefix of what came.
#include "code/brantle/frontend/ZNChatLine.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 8192)
        return 0;
    const int32_t kind = int32_t(data[0] % 8);
    std::vector<std::string> parts(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back().push_back(char(data[i]));
    }
    while (parts.size() < 3)
        parts.emplace_back();
    const std::vector<std::string> players(parts.begin() + 2, parts.end());
    const std::string& typed = parts[0];
    const int32_t parsed = ZNChatLine::ParseCommand(typed);
    const std::string recipient = ZNChatLine::TargetName(typed, parsed, players);
    const std::string said = ZNChatLine::MessageText(typed, kind, recipient);
    if (said.size() > typed.size() || typed.compare(typed.size() - said.size(), said.size(), said) != 0)
        std::abort(); // the text is always the line's tail
    (void)ZNChatLine::IsAcceptableName(parts[1].c_str());
    const std::string cut = ZNChatLine::CutText(parts[2].c_str());
    if (cut.size() > ZNChatLine::kMaxTextBytes || parts[2].compare(0, cut.size(), cut) != 0)
        std::abort();
    ZNFE_MonospaceMeasure measure;
    std::vector<ZNFE_WrappedLine> lines;
    ZNFE_WrapText(cut.c_str(), measure, 13.0f, 440.0f - float(parts[1].size() % 40) * 13.0f, &lines);
    if (lines.size() > cut.size())
        std::abort();
    return 0;
}
