// Dynamic fields: added by name, per-object blocks, released with the object.
#include "tests/engine/runtime/described/TestContainers.h"

#include "engine/runtime/described/XDxFieldManager.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives a new probe with one reference, the returned pointer's: the tests below read a count of 2
// once a field holds it as well.
ZefPtr<ZefObjectBase> NewProbe()
{
    return ZefPtr<ZefObjectBase>(TestProbe::sClass.CreateInstance());
}

} // namespace

// Names are matched without regard to case and whatever the value type: once "OpenGLHandle"
// exists, a Boolean field called "openglhandle" is refused with null, and looking up either
// spelling gives the first field.
TEST(XDxFieldManager, FieldsAreAddedOnceByName)
{
    XDxFieldManager* m = XDxFieldManager::Get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(XDxFieldManager::Get(), m);
    XDxField* handle = m->AddInterfaceField("OpenGLHandle");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(m->AddInterfaceField("OpenGLHandle"), nullptr);
    EXPECT_EQ(m->AddBooleanField("openglhandle"), nullptr);
    EXPECT_EQ(m->FindField("openglhandle"), handle);
    EXPECT_EQ(m->FindField("NoSuchField"), nullptr);
    EXPECT_EQ(m->GetField(handle->GetFieldIndex()), handle);
    EXPECT_EQ(handle->GetValueType(), &XVT_Interface);
    // One 32-bit index packs both numbers, the field index in the low 16 bits and the block offset
    // above them: field 3 at offset 9 would be 0x00090003.
    EXPECT_EQ(handle->GetIndex() & 0xFFFF, handle->GetFieldIndex());
    EXPECT_EQ(handle->GetIndex() >> 16, handle->GetOffset());
}

// The look-up and the append are one step under the manager's lock: eight threads adding one
// name make exactly one field, and readers walking the list meanwhile see whole entries.
TEST(XDxFieldManager, ThreadsAddingOneNameMakeOneField)
{
    XDxFieldManager* m = XDxFieldManager::Get();
    for (int round = 0; round < 20; ++round) {
        // Each round needs a name of its own, because the manager outlives the round and keeps the
        // fields added before.
        const std::string name = "RacedField" + std::to_string(round);
        const uint32_t before = m->GetFieldCount();
        std::atomic<int> made{0};
        // Holds the threads back until all eight exist, so that their adds really overlap.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                // Even threads go straight to the add; odd ones first walk the list, so that reads
                // run while others append.
                if (t % 2 == 0) {
                    if (m->AddUint32Field(name.c_str()) != nullptr)
                        ++made;
                } else {
                    // The count is read again on each pass, so the walk follows a growing list: an
                    // index below the count must already have its entry.
                    for (uint32_t i = 0; i < m->GetFieldCount(); ++i) {
                        EXPECT_NE(m->GetField(i), nullptr);
                    }
                    if (m->AddUint32Field(name.c_str()) != nullptr)
                        ++made;
                    m->FindField(name.c_str());
                }
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        // One add wins and the other seven get null.
        EXPECT_EQ(made.load(), 1) << name;
        EXPECT_EQ(m->GetFieldCount(), before + 1) << name;
        EXPECT_NE(m->FindField(name.c_str()), nullptr);
    }
}

TEST(XDxFieldManager, ScalarFieldsFollowEachOther)
{
    XDxFieldManager* m = XDxFieldManager::Get();
    // Offsets are measured from here because fields added earlier in the process already take up
    // part of the block.
    uint32_t start = m->GetBlockSize();
    XDxField* flag = m->AddBooleanField("TestFlag");
    XDxField* number = m->AddInt32Field("TestNumber");
    XDxField* mask = m->AddUint32Field("TestMask");
    ASSERT_TRUE(flag && number && mask);
    EXPECT_EQ(flag->GetOffset(), start);
    // Fields are packed without padding, 1 + 4 + 4 = 9 bytes, so the numbers may lie at unaligned
    // offsets.
    EXPECT_EQ(number->GetOffset(), start + 1);
    EXPECT_EQ(mask->GetOffset(), start + 5);
    EXPECT_EQ(m->GetBlockSize(), start + 9);
    EXPECT_EQ(flag->GetSize(), 1u);
    EXPECT_EQ(number->GetSize(), 4u);

    ZefPtr<ZefObjectBase> a = NewProbe();
    ZefPtr<ZefObjectBase> b = NewProbe();
    EXPECT_TRUE(number->IsUnset(a.Get()));
    EXPECT_EQ(number->Get(a.Get()), 0u);
    // Asking an object for a value must not give it a block: the low bits of its flags stay zero
    // until the first Set.
    EXPECT_EQ(a->GetFlags() & 0xFFFFFF, 0u);
    EXPECT_EQ(number->Set(a.Get(), uint32_t(-5)), S_OK);
    // The low 16 bits now hold the number of the object's block entry, which is not zero.
    EXPECT_NE(a->GetFlags() & 0xFFFF, 0u);
    EXPECT_FALSE(number->IsUnset(a.Get()));
    EXPECT_TRUE(mask->IsUnset(a.Get())); // its block ends before this field
    EXPECT_EQ(int32_t(number->Get(a.Get())), -5);
    EXPECT_EQ(flag->Set(a.Get(), 1), S_OK);
    EXPECT_EQ(flag->Get(a.Get()), 1u);
    // The destination comes first: b receives the number from a. Its flag was not copied, so the
    // flags differ below while the numbers agree.
    EXPECT_EQ(number->CopyValue(b.Get(), a.Get()), S_OK);
    EXPECT_TRUE(number->Equals(a.Get(), b.Get()));
    EXPECT_FALSE(flag->Equals(a.Get(), b.Get()));
}

TEST(XDxFieldManager, InterfaceValuesAreReleasedWithTheObjectAndEntriesReused)
{
    XDxFieldManager* m = XDxFieldManager::Get();
    XDxField* first = m->AddInterfaceField("TestFirstRef");
    XDxField* second = m->AddInterfaceField("TestSecondRef");
    ASSERT_TRUE(first && second);

    TestProbe::sDestroyed = 0;
    ZefPtr<ZefObjectBase> held = NewProbe();
    uint32_t entry = 0;
    {
        ZefPtr<ZefObjectBase> owner = NewProbe();
        // The later field is set first, so the block made for it also covers the earlier one,
        // which then reads as null but not as unset.
        EXPECT_EQ(second->SetObject(owner.Get(), held.Get()), S_OK);
        EXPECT_EQ(held->GetRefCount(), 2);
        EXPECT_EQ(first->GetObject(owner.Get()), nullptr); // the block holds it, unset
        EXPECT_FALSE(first->IsUnset(owner.Get()));
        EXPECT_EQ(second->GetObject(owner.Get()), held.Get());
        // Setting the same object again keeps the count.
        EXPECT_EQ(second->SetObject(owner.Get(), held.Get()), S_OK);
        EXPECT_EQ(held->GetRefCount(), 2);
        // Must be read before the owner goes, as the number is kept in the owner's own flags.
        entry = owner->GetFlags() & 0xFFFF;
    }
    EXPECT_EQ(TestProbe::sDestroyed, 1); // owner only
    EXPECT_EQ(held->GetRefCount(), 1);   // released exactly once
    // A released entry goes to the head of the free list, where the next object to need a block
    // finds it.
    EXPECT_EQ(m->GetFreeListHead(), entry);

    ZefPtr<ZefObjectBase> next = NewProbe();
    // Setting null still takes an entry, so this is enough to show the reuse.
    EXPECT_EQ(first->SetObject(next.Get(), nullptr), S_OK);
    EXPECT_EQ(next->GetFlags() & 0xFFFF, entry); // the freed entry is reused
    EXPECT_NE(m->GetFreeListHead(), entry);
}

TEST(XDxFieldManager, DestroyingTheManagerLetsGoOfHeldObjects)
{
    XDxFieldManager* m = XDxFieldManager::Get();
    // This reference keeps the field alive once the manager has let go of it.
    ZefPtr<XDxField> field(m->AddInterfaceField("TestLastRef"));
    ASSERT_TRUE(field);
    ZefPtr<ZefObjectBase> owner = NewProbe();
    ZefPtr<ZefObjectBase> held = NewProbe();
    EXPECT_EQ(field->SetObject(owner.Get(), held.Get()), S_OK);
    EXPECT_EQ(held->GetRefCount(), 2);

    EXPECT_EQ(ZefGetCore()->ReleaseService(XDxFieldManager::kClassGuid), S_OK);
    // Peek does not create a manager, whereas the Get below makes a new one.
    EXPECT_EQ(XDxFieldManager::Peek(), nullptr);
    // The held object is released with the manager, although its owner is still alive.
    EXPECT_EQ(held->GetRefCount(), 1);
    // A field kept past its manager answers as unset and refuses values.
    EXPECT_EQ(field->GetObject(owner.Get()), nullptr);
    EXPECT_TRUE(field->IsUnset(owner.Get()));
    EXPECT_EQ(field->SetObject(owner.Get(), held.Get()), E_FAIL);

    // A new manager hands out entries again; the old owner's leftover index reaches none of them.
    XDxFieldManager* next = XDxFieldManager::Get();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->FindField("TestLastRef"), nullptr);
    XDxField* number = next->AddInt32Field("TestAfterRestart");
    ZefPtr<ZefObjectBase> other = NewProbe();
    EXPECT_EQ(number->Set(other.Get(), 31), S_OK);
    EXPECT_TRUE(number->IsUnset(owner.Get()));
    // The old owner must not free an entry of the new manager by its leftover number: the value 31
    // survives, and a list head of 0 shows that nothing was put back.
    owner.Reset();
    EXPECT_EQ(number->Get(other.Get()), 31u);
    EXPECT_EQ(next->GetFreeListHead(), 0u);
}
