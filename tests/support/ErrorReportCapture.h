/*
 * Registers itself as the error report hook on construction and appends each report to one string,
 * counting the calls. The destructor clears the hook instead of putting back an earlier one.
 */
#pragma once
// Collects what the runtime core reports while the capture lives.
#include "engine/runtime/base/ZefReportError.h"

#include <string>

class ErrorReportCapture
{
public:
    ErrorReportCapture() { ZefSetErrorReportHook(&Collect, this); }
    ~ErrorReportCapture() { ZefSetErrorReportHook(nullptr, nullptr); }
    ErrorReportCapture(const ErrorReportCapture&) = delete;
    ErrorReportCapture& operator=(const ErrorReportCapture&) = delete;

    const std::string& Text() const { return m_text; }
    int Count() const { return m_count; }
    // Number of times needle occurs in everything reported so far.
    int Occurrences(const std::string& needle) const
    {
        // Matches do not overlap: "aa" occurs twice in "aaaa". The needle must not be empty,
        // because the search moves on by its length.
        int n = 0;
        for (size_t at = m_text.find(needle); at != std::string::npos; at = m_text.find(needle, at + needle.size()))
            ++n;
        return n;
    }
    void Clear()
    {
        m_text.clear();
        m_count = 0;
    }

private:
    static void Collect(const char* text, void* user)
    {
        auto* self = static_cast<ErrorReportCapture*>(user);
        self->m_text += text;
        ++self->m_count;
    }
    std::string m_text;
    int m_count = 0;
};
