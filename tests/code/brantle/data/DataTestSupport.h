#pragma once
// Shared pieces of the game data tests: new records held by the test, the error-log capture of
// the shared test support, a scratch folder for bank files, and the class registration and
// clean-up every test program needs.
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <string>

// A new record of a record class, with the test's reference.
template <class Record> ZefPtr<Record> NewRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// A folder of its own under the working folder (where the default storage opens paths from),
// removed with everything in it.
class BankFolder
{
public:
    BankFolder();
    ~BankFolder();
    BankFolder(const BankFolder&) = delete;
    BankFolder& operator=(const BankFolder&) = delete;
    bool WasMade() const { return !m_Name.empty(); }
    std::string Path(const std::string& file) const { return m_Name + "/" + file; }

private:
    std::string m_Name;
};

// Registers the classes before the first test; releases the services and storages after the last.
class DataTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};
