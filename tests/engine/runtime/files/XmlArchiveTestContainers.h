#pragma once
// Container classes for the XML archive tests, fuzz target and benchmark: one field of every
// value type the records use, array fields of every element kind, and a record that writes raw
// byte blocks and GUIDs by hand.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>
#include <vector>

struct XmlPoint
{
    float V[3];
};

class XmlAllTypes : public XContainer
{
    ZEF_DECLARE_CLASS(XmlAllTypes, XContainer, "{B7D0A1E2-3C4F-4A5B-9C6D-7E8F90A1B2C3}")
public:
    ~XmlAllTypes() override;

    uint8_t m_Flag = 0;
    int8_t m_I8 = 0;
    uint8_t m_U8 = 0;
    int16_t m_I16 = 0;
    uint16_t m_U16 = 0;
    int32_t m_I32 = 0;
    uint32_t m_U32 = 0;
    int64_t m_I64 = 0;
    uint64_t m_U64 = 0;
    float m_F32 = 0.0f;
    double m_F64 = 0.0;
    XString m_Text;
    uint32_t m_Mode = 0;
    uint32_t m_Bits = 0;
    float m_Pos[3] = {0, 0, 0};
    uint8_t m_Colour[4] = {0, 0, 0, 0};
    float m_Matrix[16] = {};
    XContainer* m_Link = nullptr;
    XContainer* m_Other = nullptr;
    MFieldArray<float> m_Values;
    MFieldArray<uint8_t> m_Bytes;
    MFieldArray<XString> m_Names;
    MFieldArray<int64_t> m_Wide;
    MFieldArray<XmlPoint> m_Points;
    MFieldRefArray<XContainer> m_Children;
};

// A record that writes a GUID and a byte block through the stream directly.
class XmlBlob : public XContainer
{
    ZEF_DECLARE_CLASS(XmlBlob, XContainer, "{B7D0A1E2-3C4F-4A5B-9C6D-7E8F90A1B2C4}")
public:
    ZefResult Write(XObjectOutputStream* stream) override;
    ZefResult Read(XObjectInputStream* stream) override;

    ZefGuid m_Guid = {};
    uint32_t m_Mode = 0;
    std::vector<uint8_t> m_Data;
    bool m_HasBlock = false; // the archive held the block
};

// Breaks every reference of the objects (cycles would keep them alive).
void XmlUnlinkAll(XContainer* const* objects, uint32_t count);

extern const char* const kXmlModeNames[];
