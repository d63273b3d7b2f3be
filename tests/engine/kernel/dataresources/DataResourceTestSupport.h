#pragma once
// Shared pieces of the data resource tests: a record class to store, a capture of the kernel's
// error log, a fresh manager per test and the class registration the banks need.
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <gtest/gtest.h>

#include <string>

// A game record: scalars, a string, a nested record and a list of records.
class DrmTestRecord : public XContainer
{
    ZEF_DECLARE_CLASS(DrmTestRecord, XContainer, "{5D3A0E61-7B42-4C1E-9F0A-2B6C8D4E1A01}")
public:
    ~DrmTestRecord() override;
    int32_t m_Count = 0;
    float m_Scale = 1.0f;
    XString m_Label;
    XContainer* m_Child = nullptr;
    MFieldRefArray<DrmTestRecord> m_Items;
};

// Another record class, for class mismatches.
class DrmOtherRecord : public XContainer
{
    ZEF_DECLARE_CLASS(DrmOtherRecord, XContainer, "{5D3A0E61-7B42-4C1E-9F0A-2B6C8D4E1A02}")
public:
    uint32_t m_Value = 0;
};

// A new record held by the caller.
ZefPtr<DrmTestRecord> MakeRecord(int32_t count, const char* label);

class DrmLogCapture
{
public:
    DrmLogCapture() { ZefSetErrorReportHook(&Hook, this); }
    ~DrmLogCapture() { ZefSetErrorReportHook(nullptr, nullptr); }
    DrmLogCapture(const DrmLogCapture&) = delete;
    DrmLogCapture& operator=(const DrmLogCapture&) = delete;
    const std::string& Text() const { return m_Text; }
    void Clear() { m_Text.clear(); }
    int Count(const std::string& needle) const
    {
        int n = 0;
        for (size_t at = m_Text.find(needle); at != std::string::npos; at = m_Text.find(needle, at + 1))
            ++n;
        return n;
    }

private:
    static void Hook(const char* text, void* user) { static_cast<DrmLogCapture*>(user)->m_Text += text; }
    std::string m_Text;
};

// A manager of its own (not the registered singleton), sized by the settings table.
inline ZefPtr<XDataResourceManager> MakeManager()
{
    return ZefPtr<XDataResourceManager>(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
}

class DrmTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};
