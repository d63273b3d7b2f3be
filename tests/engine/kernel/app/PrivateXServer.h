#pragma once
// An X server of a test's own (Xvfb on a display number it finds free), for what must not
// happen to the display the other tests share: the server going away under a program.
#include <string>
#include <sys/types.h>

class PrivateXServer
{
public:
    // Starts the server and waits until it takes connections (at most ten seconds).
    PrivateXServer();
    ~PrivateXServer() { Kill(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // False when Xvfb is missing or did not start in time.
    bool IsRunning() const { return m_Pid > 0; }
    // ":<number>", for DISPLAY; empty when it is not running.
    const std::string& Display() const { return m_Display; }
    // Ends the server; its clients' connections break.
    void Kill();

private:
    pid_t m_Pid = 0;
    std::string m_Display;
};
