#pragma once
// The value records of data resources: one container per resource holding its Name, Flags and
// typed Value. The record is both the resource's storage in memory and what a bank file stores.
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class XResourceDetails : public XContainer
{
    ZEF_DECLARE_CONTAINER(XResourceDetails)
public:
    XString m_Name;
    uint32_t m_Flags = 0;
};

class XIntResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CONTAINER(XIntResourceDetails)
public:
    int32_t m_Value = 0;
};

class XUintResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CONTAINER(XUintResourceDetails)
public:
    uint32_t m_Value = 0;
};

class XStringResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CONTAINER(XStringResourceDetails)
public:
    XString m_Value;
};

class XFloatResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CONTAINER(XFloatResourceDetails)
public:
    float m_Value = 0.0f;
};

class XVectorResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CONTAINER(XVectorResourceDetails)
public:
    float m_Value[3] = {0.0f, 0.0f, 0.0f};
};

// Holds one counted reference to any container (string tables included).
class XContainerResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CONTAINER(XContainerResourceDetails)
public:
    ~XContainerResourceDetails() override;
    // Stores the object (AddRef) and lets go of the old one.
    void SetValue(XContainer* object);
    XContainer* m_Value = nullptr;
};

class XColorResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CONTAINER(XColorResourceDetails)
public:
    uint8_t m_Value[4] = {0, 0, 0, 0};
};
