#pragma once
// The in-game chat as the rest of the game reaches it: whether its console is open (input then goes
// to the console, and the HUD makes room for it) and the command prefix of the last line sent. The
// chat runs only in network play, so GetInstance answers null otherwise:
//
//   if (ZNIsChatConsoleOpen()) ...      // false without a chat service
//
// The service (ZNChatService, in the front end) derives from this and is the single instance while
// it lives.
#include "code/brantle/data/shared/ZNSingleInstance.h"

class ChatService : public ZNSingleInstance<ChatService>
{
public:
    // True while the chat console is open.
    virtual bool IsConsoleOpen() = 0;
    // The command prefix of the last line sent (a private line's command and name, say), so a
    // new line continues in its mode; "" for none.
    virtual const char* GetLinePrefix() = 0;

protected:
    ChatService() = default;
    virtual ~ChatService() = default;
};

// False without a chat service, else ChatService::IsConsoleOpen.
bool ZNIsChatConsoleOpen();
