#include "code/brantle/data/shared/TwoTextMessage.h"

#include "engine/kernel/tasks/MessagePayload.h"

#include <cstring>

bool ZNSplitTwoTexts(const char* text, std::string* first, std::string* second)
{
    first->clear();
    second->clear();
    // No leading '^': the one-text form comes from level scripts, whose sends are checked against
    // rules on the text as it stands ("SAVE.*"); "^SAVE.x^1" must not slip past them.
    if (text == nullptr)
        return false;
    const char* separator = std::strchr(text, '^');
    if (separator == nullptr || separator == text)
        return false;
    first->assign(text, separator);
    second->assign(separator + 1);
    return true;
}

bool ZNReadTwoTexts(const TaskMessage* message, std::string* first, std::string* second)
{
    if (ZefMessageIs<TwoTextMessage>(message)) {
        const TwoTextMessage* texts = ZefMessageAs<TwoTextMessage>(message);
        *first = texts->GetFirst();
        *second = texts->GetSecond();
        return true;
    }
    // Only a text record carries a text: a number sent under the name (a script's mistake) is no
    // address, and is refused (logged once).
    return ZNSplitTwoTexts(ZefMessageText(message), first, second);
}
