#pragma once
// What the developer screens driven by single key presses share: a screen slot on the telnet
// console, taken at initialisation or once the console has started, the screen's introduction
// drawn whenever the console asks for a redraw, and every key of the attached client handed on
// in order. A screen derives from it and draws its pages in HandleKey:
//
//   class MyScreen : public TelnetKeyScreenService
//   {
//       MyScreen() : TelnetKeyScreenService("My Screen") {}
//       void ShowIntroduction() override;
//       void HandleKey(int key) override;
//   };
//
// Main thread only.
#include "engine/kernel/tasks/Service.h"

class TelnetKeyScreenService : public Service
{
public:
    static constexpr int32_t kUpdateMs = 100;
    // The key that ends a line the client typed.
    static constexpr int kEnterKey = 10;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // One key of the client, as the update reads it.
    virtual void HandleKey(int key) = 0;

    int GetScreenSlot() const { return m_ScreenSlot; }

protected:
    explicit TelnetKeyScreenService(const char* screenName) : m_ScreenName(screenName) {}

    // The first page, drawn when the client comes to the screen.
    virtual void ShowIntroduction() = 0;

    int m_ScreenSlot = -1;
    // Set while the screen reads whole lines instead of keys; lines are then dropped.
    bool m_CommandMode = false;

private:
    void RegisterScreen();

    const char* m_ScreenName;
};
