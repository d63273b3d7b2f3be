/*
 * Turns an action string into a typed message and broadcasts it. Posting a list copies the strings
 * first and then posts them one by one; each post parses its string into a local record, looks up
 * the message id and builds the message class that fits the form. The message for a single text
 * carries a bare pointer into that record, which is gone once the post returns, so a handler must
 * copy a text it wants to keep.
 */
#include "code/brantle/frontend/ZNFE_ActionMessage.h"

#include "code/brantle/data/shared/TwoTextMessage.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Leading blanks and a sign, then digits up to the first other character; held within int32.
int32_t ActionMessageInteger(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // The cap is one above the largest int32, so that the size of the smallest int32 still
        // fits before the sign is applied: "-2147483648" is kept exactly, while "2147483648" ends
        // as 2147483647.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1; // keep counting without overflow
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

float ActionMessageFloat(const char* text)
{
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // strtof returns infinity for a number too large and also reads words such as "inf" and "nan";
    // all of these become 0 here.
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

bool ZNFE_ParseAction(const char* action, ZNFE_ParsedAction* parsed)
{
    *parsed = ZNFE_ParsedAction{};
    if (action == nullptr || *action == '\0')
        return false;
    // Only the first separator splits, so later ones stay in the value: "A$b#c" gives the name "A"
    // and the text "b#c". Without a separator the split is the full length and rest points at the
    // closing null.
    const size_t split = std::strcspn(action, "$#%^");
    parsed->Name.assign(action, split);
    const char* rest = action + split + (action[split] != '\0' ? 1 : 0);
    switch (action[split]) {
    case '#':
        parsed->Form = ZNFE_ActionForm::Int;
        parsed->Int = ActionMessageInteger(rest);
        break;
    case '$':
        parsed->Form = ZNFE_ActionForm::Text;
        parsed->First = rest;
        break;
    case '%':
        parsed->Form = ZNFE_ActionForm::Float;
        parsed->Float = ActionMessageFloat(rest);
        break;
    case '^': {
        const char* second = std::strchr(rest, '^');
        if (second == nullptr)
            return false;
        parsed->Form = ZNFE_ActionForm::TwoTexts;
        parsed->First.assign(rest, size_t(second - rest));
        parsed->Second = second + 1;
        break;
    }
    default:
        break;
    }
    return true;
}

bool ZNFE_PostActionMessage(const char* action, const char* /*second*/)
{
    if (action == nullptr || *action == '\0')
        return false;
    ZNFE_ParsedAction parsed;
    if (!ZNFE_ParseAction(action, &parsed))
        return true; // a two-text action with one text posts nothing
    MessageNameHandle name(parsed.Name.c_str());
    const int16_t id = name.GetId(true);
    if (id == -1)
        return true;
    // Only -1 means no id. Another negative value is an id in the upper half of the 16-bit range,
    // so -2 becomes 65534.
    const uint16_t messageId = uint16_t(id);
    // The texts live in parsed until the synchronous delivery has ended.
    TaskMessage* message = nullptr;
    switch (parsed.Form) {
    case ZNFE_ActionForm::Plain:
        message = ZefNewMessage<TaskMessage>(messageId);
        break;
    case ZNFE_ActionForm::Int:
        message = ZefNewMessage<IntMessage>(messageId, parsed.Int);
        break;
    case ZNFE_ActionForm::Text:
        message = ZefNewMessage<PointerMessage>(messageId, reinterpret_cast<uintptr_t>(parsed.First.c_str()));
        break;
    case ZNFE_ActionForm::Float:
        message = ZefNewMessage<FloatMessage>(messageId, parsed.Float);
        break;
    case ZNFE_ActionForm::TwoTexts:
        message = ZefNewMessage<TwoTextMessage>(messageId, parsed.First.c_str(), parsed.Second.c_str());
        break;
    }
    if (message != nullptr)
        (void)MessageRegistrationService::SendMessage(message);
    return true;
}

bool ZNFE_PostActionMessages(const XString* actions, size_t count, const char* second)
{
    if (actions == nullptr)
        return false;
    // The count is cut before copying because the array of copies has exactly this many places.
    if (count > kZNFE_MaxActionsPerList) {
        ZefReportError("ERROR: more than 20 actions in one list; only the first 20 are posted\n");
        count = kZNFE_MaxActionsPerList;
    }
    // Copies: a handler may change the descriptor that holds the list.
    std::string copies[kZNFE_MaxActionsPerList];
    for (size_t i = 0; i < count; ++i)
        copies[i] = actions[i].c_str() != nullptr ? actions[i].c_str() : "";
    bool posted = false;
    // The call stands before the "||" on purpose: the other way round, the first success would
    // keep the remaining actions from being posted.
    for (size_t i = 0; i < count; ++i)
        posted = ZNFE_PostActionMessage(copies[i].c_str(), second) || posted;
    return posted;
}
