#pragma once
// The front end's tests: the flow's scratch world with the message vocabulary, a noter that keeps
// the text of the text-carrying messages it hears, and the values the set-ups write.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SchemeData.h"

#include <string>
#include <utility>
#include <vector>

// Notes (name, text) of each heard message; texts only for the names given as text-carrying, and
// for two-text messages, noted as "first^second".
class FrontEndTextNoter : public Service
{
    ZEF_DECLARE_CLASS(FrontEndTextNoter, Service, "{0f6a1d7e-6a0e-4b8e-a1c4-6d3c9f5b2e71}")
public:
    void Listen(const std::vector<std::string>& texts, const std::vector<std::string>& plain);
    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    // The texts heard with that message name, in order.
    std::vector<std::string> Texts(const std::string& name) const;
    size_t Count(const std::string& name) const;

    std::vector<std::pair<std::string, std::string>> m_Heard;
    // The names of the messages heard with two texts, in order.
    std::vector<std::string> m_TwoTexts;

private:
    std::vector<MessageInterestHolder> m_Interests;
    std::vector<std::string> m_Names;
    std::vector<bool> m_CarriesText;
};

class FrontEndTest : public FlowTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    template <class Record> Record* AddRecord(const char* name)
    {
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        EXPECT_EQ(m_Data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 0, 0), S_OK) << name;
        XContainer* stored = nullptr;
        EXPECT_EQ(m_Data->GetContainer(XString(name), &stored), S_OK);
        return static_cast<Record*>(stored);
    }
    std::string Text(const char* name) const;
    int32_t Int(const char* name) const;
    template <class T> T* StartService()
    {
        ZefPtr<T> service(static_cast<T*>(T::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->AddTask(service.Get()), kNoTask);
        m_Services.push_back(ZefPtr<Service>(service.Get()));
        return service.Get();
    }

    FrontEndTextNoter* m_Noter = nullptr;
    GameInitData* m_Init = nullptr;
    SchemeData* m_Scheme = nullptr;
    std::vector<ZefPtr<Service>> m_Services;
    ZefPtr<FrontEndTextNoter> m_NoterHolder;
};
