#pragma once
// The value records of data resources: one container per resource holding its Name, Flags and
// typed Value. The record is both the resource's storage in memory and what a bank file stores.
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class XResourceDetails : public XContainer
{
    ZEF_DECLARE_CLASS(XResourceDetails, XContainer, "{E77556F2-A495-491A-8563-006CE2577244}")
public:
    XString m_Name;
    uint32_t m_Flags = 0;
};

class XIntResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CLASS(XIntResourceDetails, XResourceDetails, "{7D889B8D-2C14-445E-961F-5E0E5520416A}")
public:
    int32_t m_Value = 0;
};

class XUintResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CLASS(XUintResourceDetails, XResourceDetails, "{93E5117C-8ADA-4AFB-B17A-668D0BDD15E6}")
public:
    uint32_t m_Value = 0;
};

class XStringResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CLASS(XStringResourceDetails, XResourceDetails, "{7CDC5872-2CA3-4FCC-AE66-431071E5CE67}")
public:
    XString m_Value;
};

class XFloatResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CLASS(XFloatResourceDetails, XResourceDetails, "{08889D5F-8039-4CEA-BA5B-9C059AC0570E}")
public:
    float m_Value = 0.0f;
};

class XVectorResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CLASS(XVectorResourceDetails, XResourceDetails, "{071F4563-8CB3-4996-B79F-B0F5CAEC9D99}")
public:
    float m_Value[3] = {0.0f, 0.0f, 0.0f};
};

// Holds one counted reference to any container (string tables included).
class XContainerResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CLASS(XContainerResourceDetails, XResourceDetails, "{E0B6BF20-F80B-4329-B6EB-1998ED8AEC1F}")
public:
    ~XContainerResourceDetails() override;
    // Stores the object (AddRef) and lets go of the old one.
    void SetValue(XContainer* object);
    XContainer* m_Value = nullptr;
};

class XColorResourceDetails : public XResourceDetails
{
    ZEF_DECLARE_CLASS(XColorResourceDetails, XResourceDetails, "{7804BA7B-C6FD-4E8E-AFFF-8E266B6A5544}")
public:
    uint8_t m_Value[4] = {0, 0, 0, 0};
};
