#pragma once
// Container classes for the container, array-field and dynamic-field tests.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

// Counts its destructions, so tests can see references being let go.
class TestProbe : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TestProbe, ZefNoParent, "{A1C0FFEE-0000-4000-8000-000000000001}")
public:
    ~TestProbe() override { ++sDestroyed; }
    static int sDestroyed;
};

// A base record: one field of each scalar kind, a transient, an obsolete and a versioned field.
class TestRecord : public XContainer
{
    ZEF_DECLARE_CLASS(TestRecord, XContainer, "{A1C0FFEE-0000-4000-8000-000000000002}")
public:
    uint32_t m_Count = 7;
    XString m_Name = "none";
    uint32_t m_Mode = 0;
    float m_Scale = 1.0f;
    uint8_t m_Visible = 1;
    float m_Pos[3] = {0, 0, 0};
    ZefPtr<TestRecord> m_Link; // a reference field that lets go by itself
    uint32_t m_Temp = 0;
    uint32_t m_Added = 5; // exists from layout version 2 on
    uint8_t m_Colour[4] = {0, 0, 0, 0};
};

// Derives from TestRecord: indices continue, array fields of every element kind.
class TestDerivedRecord : public TestRecord
{
    ZEF_DECLARE_CLASS(TestDerivedRecord, TestRecord, "{A1C0FFEE-0000-4000-8000-000000000003}")
public:
    uint8_t m_Extra = 0;
    MFieldArray<float> m_Values;
    MFieldArray<uint8_t> m_Bytes;
    MFieldRefArray<TestRecord> m_Children;
    MFieldArray<XString> m_Names;
};

// Derives from TestRecord and declares a field under a name TestRecord already uses.
class TestShadowRecord : public TestRecord
{
    ZEF_DECLARE_CLASS(TestShadowRecord, TestRecord, "{47D304FD-9DC8-4BA1-9392-71CEEC8877C5}")
public:
    uint32_t m_ShadowCount = 0;
};

// No fields of its own.
class TestEmptyRecord : public XContainer
{
    ZEF_DECLARE_CLASS(TestEmptyRecord, XContainer, "{A1C0FFEE-0000-4000-8000-000000000004}")
};

extern const char* const kTestModeNames[];
