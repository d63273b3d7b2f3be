#pragma once
// Shared pieces of the game data tests: new records held by the test, a capture of the error
// log, and the class registration and clean-up every test program needs.
#include "engine/kernel/KernelLog.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <string>

// A new record of a record class, with the test's reference.
template <class Record> ZefPtr<Record> NewRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class DataLogCapture
{
public:
    DataLogCapture() { KernelSetLogHook(&Hook, this); }
    ~DataLogCapture() { KernelSetLogHook(nullptr, nullptr); }
    DataLogCapture(const DataLogCapture&) = delete;
    DataLogCapture& operator=(const DataLogCapture&) = delete;
    const std::string& Text() const { return m_Text; }
    bool Contains(const std::string& needle) const { return m_Text.find(needle) != std::string::npos; }
    void Clear() { m_Text.clear(); }

private:
    static void Hook(const char* text, void* user) { static_cast<DataLogCapture*>(user)->m_Text += text; }
    std::string m_Text;
};

// Registers the classes before the first test; releases the services and storages after the last.
class DataTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};
