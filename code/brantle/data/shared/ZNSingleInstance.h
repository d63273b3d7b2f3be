#pragma once
// The single instance of a game service that other code must find (the network game service, the
// chat service, the developer services): the object makes itself the instance when it is
// constructed and lets go when it is destroyed, and GetInstance answers null while none lives.
//
//   class ChatService : public ZNSingleInstance<ChatService> { ... };
//   if (ChatService* chat = ChatService::GetInstance()) ...
//
// Main thread only.
template <class T> class ZNSingleInstance
{
public:
    static T* GetInstance() { return sInstance != nullptr ? static_cast<T*>(sInstance) : nullptr; }

protected:
    ZNSingleInstance() { sInstance = this; }
    ~ZNSingleInstance()
    {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // Lets go before the object ends: GetInstance answers null from now on.
    void ReleaseInstance()
    {
        if (sInstance == this)
            sInstance = nullptr;
    }
    ZNSingleInstance(const ZNSingleInstance&) = delete;
    ZNSingleInstance& operator=(const ZNSingleInstance&) = delete;

private:
    static inline ZNSingleInstance* sInstance = nullptr;
};
