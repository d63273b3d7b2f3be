/*
 * Each helper ties its resource to a scope: the constructor takes a temporary directory or the
 * error hook, and the destructor gives it up.
 */
#pragma once
// Helpers for the application shell's tests: a scratch folder for configuration files and a
// capture of the kernel's error lines.
#include "engine/runtime/base/ZefReportError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ScratchFolder
{
public:
    ScratchFolder()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/zef-app-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? made : "";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // Empty when mkdtemp failed, so nothing is removed; the error_code overload reports
        // failure without throwing from a destructor.
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(m_Path + "/" + name, std::ios::binary);
        out << text;
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

class ErrorCapture
{
public:
    ErrorCapture() { ZefSetErrorReportHook(&Hook, this); }
    // Clears the hook rather than restoring an earlier one, so captures must not overlap.
    ~ErrorCapture() { ZefSetErrorReportHook(nullptr, nullptr); }
    std::string m_Text;

private:
    static void Hook(const char* text, void* user) { static_cast<ErrorCapture*>(user)->m_Text += text; }
};
