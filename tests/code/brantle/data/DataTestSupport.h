#pragma once
// Shared pieces of the game data tests: new records held by the test, the error-log capture of
// the shared test support, and the class registration and clean-up every test program needs.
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

// Registers the classes before the first test; releases the services and storages after the last.
class DataTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};
