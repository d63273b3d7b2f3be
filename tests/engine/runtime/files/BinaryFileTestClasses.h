#pragma once
// Container classes for the binary object file tests, the fuzz target and nothing else.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// No fields: a record of exactly seven bytes.
class BfEmpty : public XContainer
{
    ZEF_DECLARE_CLASS(BfEmpty, XContainer, "{B1A7F11E-0000-4000-8000-000000000001}")
};

// A graph node: a name, one link, a list of children and a list of tags.
class BfNode : public XContainer
{
    ZEF_DECLARE_CLASS(BfNode, XContainer, "{B1A7F11E-0000-4000-8000-000000000002}")
public:
    XString m_Name;
    uint32_t m_Value = 0;
    XContainer* m_Next = nullptr;
    MFieldRefArray<XContainer> m_Children;
    MFieldArray<XString> m_Tags;

    ~BfNode() override;
};

// A node with a field of every kind of value the stored record can hold.
class BfAllTypes : public BfNode
{
    ZEF_DECLARE_CLASS(BfAllTypes, BfNode, "{B1A7F11E-0000-4000-8000-000000000003}")
public:
    uint8_t m_Bool = 0;
    int8_t m_Int8 = 0;
    uint8_t m_Uint8 = 0;
    int16_t m_Int16 = 0;
    uint16_t m_Uint16 = 0;
    int32_t m_Int32 = 0;
    uint32_t m_Uint32 = 0;
    int64_t m_Int64 = 0;
    uint64_t m_Uint64 = 0;
    float m_Float32 = 0;
    double m_Float64 = 0;
    uint32_t m_Enum = 0;
    uint32_t m_Bits32 = 0;
    uint64_t m_Bits64 = 0;
    void* m_Pointer = nullptr;
    uint8_t m_Colour4ub[4] = {};
    float m_Colour4f[4] = {};
    float m_Vector3f[3] = {};
    int16_t m_Coord3s[3] = {};
    float m_Quat[4] = {};
    float m_Matrix3f[9] = {};
    float m_Matrix43f[12] = {};
    float m_Matrix4f[16] = {};
    float m_BoundBox[6] = {};
    float m_Frustum[7] = {};
    XString m_Text;
    MFieldArray<float> m_Floats;
    MFieldArray<double> m_Doubles;
    MFieldArray<int16_t> m_Shorts;
    MFieldArray<uint8_t> m_Bytes;
    MFieldArray<uint8_t> m_Flags; // Boolean elements
    MFieldArray<uint64_t> m_Wide;
    MFieldArray<float[3]> m_Points;
    MFieldInterfaceArray m_Objects;
};

// Layout 1 of a shape: what an old program wrote (the tests give its file the GUID of BfShape).
class BfShapeV1 : public XContainer
{
    ZEF_DECLARE_CLASS(BfShapeV1, XContainer, "{B1A7F11E-0000-4000-8000-000000000004}")
public:
    uint32_t m_Width = 0;
    uint16_t m_OldFlag = 0;
    uint32_t m_Height = 0;
};

// Layout 2: "OldFlag" is gone (obsolete from 2), "Depth" is new (from 2).
class BfShape : public XContainer
{
    ZEF_DECLARE_CLASS(BfShape, XContainer, "{B1A7F11E-0000-4000-8000-000000000005}")
public:
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_Depth = 9;
};

// Registers fix-ups while it reads; the log records the order in which they run.
class BfFixupRecord : public XContainer
{
    ZEF_DECLARE_CLASS(BfFixupRecord, XContainer, "{B1A7F11E-0000-4000-8000-000000000006}")
public:
    int32_t m_Priority = 0;
    ZefResult Read(XObjectInputStream* stream) override;
    // {priority, object} of each fix-up, in the order they ran.
    static std::vector<std::pair<int32_t, const void*>> sLog;
};

// Writes a different text each time it is written: its graph changes between the passes.
class BfFickle : public XContainer
{
    ZEF_DECLARE_CLASS(BfFickle, XContainer, "{B1A7F11E-0000-4000-8000-000000000007}")
public:
    ZefResult Write(XObjectOutputStream* stream) override;
    int m_Writes = 0;
};

// Releases root, then makes every live object of these classes let go of what it holds, so
// graphs with cycles (reachable or not) are freed too. Only for tests that hold no other
// objects of these classes.
void BfReleaseAll(ZefObjectBase* root);
// Live objects of these classes.
int BfLiveCount();
// Live objects of these classes (and lists of their fields) that hold more references than the
// live objects' links give them: something outside the graph still holds them. After the caller
// let go of a file's root and its reader, that is an object kept by mistake (a cycle the file made
// holds its objects only from inside and is not counted).
int BfHeldFromOutside();
