/*
 * Answers whether the chat console is open, counting a missing service as closed.
 */
#include "code/brantle/net/ChatService.h"

bool ZNIsChatConsoleOpen()
{
    ChatService* chat = ChatService::GetInstance();
    return chat != nullptr && chat->IsConsoleOpen();
}
