// The shipped match bank defines every data value the clocks and the registry of moving objects
// hold, so neither starts with a missing value; the shipped particle bank has every effect the
// game-over scene launches.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/EffectDetailsContainer.h"
#include "code/brantle/rules/ActiveObjectRegistrationService.h"
#include "code/brantle/rules/TimerLogicEntity.h"
#include "code/brantle/rules/graphics/GameOverGraphicEntity.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

namespace {

// Starting both services with the shipped bank loaded and the log captured is the whole check: a
// value the bank lacks would show as log text.
TEST(ShippedData, TheMatchBankHoldsTheClocksAndTheCountOfMovingObjects)
{
    // The default storage and the data manager are shared by the whole test program, so they are
    // emptied before and after; otherwise records loaded here would reach other tests.
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
    ZefPtr<XFileStorage> files(XFileStorage::CreateForGivenPaths());
    ZefPublishDefaultStorage(files.Get());
    XDataResourceManager* data = ZefGetDataResourceManager();
    EXPECT_EQ(data->Reset(), S_OK);
    ASSERT_EQ(data->LoadBank(ZEF_SOURCE_DIR "/Data/Tweak/Local.xml", kDB_Local, kADR_XmlFormat), S_OK);
    {
        // The capture begins before the kernel and the tasks exist, so everything logged while
        // they start is in the text compared below.
        KernelLogCapture log;
        KernelFixtureBase kernel;
        ZefPtr<TimerLogicEntity> timer(static_cast<TimerLogicEntity*>(TimerLogicEntity::sClass.CreateInstance()));
        ZefPtr<ActiveObjectRegistrationService> registry(
            static_cast<ActiveObjectRegistrationService*>(ActiveObjectRegistrationService::sClass.CreateInstance()));
        kernel.m_Manager->AddTask(registry.Get());
        kernel.m_Manager->AddTask(timer.Get());
        EXPECT_EQ(log.m_Text, "");
        ActiveObjectHandle moving;
        // Registering one object must move the shipped count from 0 to 1, which shows that the
        // registry writes to the data value and not only to its own state.
        EXPECT_EQ(ZNRegisterActiveObject("Crate falling", __FILE__, __LINE__, &moving), S_OK);
        int32_t count = 0;
        EXPECT_EQ(ZNGetDataInt("ObjectCount.Active", &count), S_OK);
        EXPECT_EQ(count, 1);
        // The handle lets go while the registry is still a task of the manager; the tasks are
        // removed after that.
        moving.Reset();
        kernel.m_Manager->RemoveAllTasks();
    }
    EXPECT_EQ(data->Reset(), S_OK);
    ZefPublishDefaultStorage(nullptr);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

TEST(ShippedData, TheParticleBankHoldsEveryFireworkOfTheGameOverScene)
{
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
    ZefPtr<XFileStorage> files(XFileStorage::CreateForGivenPaths());
    ZefPublishDefaultStorage(files.Get());
    XDataResourceManager* data = ZefGetDataResourceManager();
    EXPECT_EQ(data->Reset(), S_OK);
    ASSERT_EQ(data->LoadBank(ZEF_SOURCE_DIR "/Data/Tweak/PartTwk.xml", kDB_PartTwk, kADR_XmlFormat), S_OK);
    // The names come from the scene's own FireworkName, so an effect added there is checked here
    // without a second list.
    for (uint32_t effect = 0; effect < GameOverGraphicEntity::kFireworkEffects; ++effect) {
        const std::string name = GameOverGraphicEntity::FireworkName(effect);
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name.c_str(), &record), S_OK) << name;
        // The null test comes first, so a missing record fails the check and the loop goes on to
        // the next name.
        EXPECT_TRUE(record != nullptr && record->GetClass()->IsDerivedFrom(&EffectDetailsContainer::sClass)) << name;
    }
    EXPECT_EQ(data->Reset(), S_OK);
    ZefPublishDefaultStorage(nullptr);
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
}

} // namespace
