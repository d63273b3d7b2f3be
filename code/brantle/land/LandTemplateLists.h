/*
 * Declares four records from field lists: two nodes that hold arrays, and two containers with a
 * name of their own. Each list macro is given both to ZN_DECLARE_RECORD here and to
 * ZN_IMPLEMENT_RECORD in the source file, so a field is added or changed in one place. The two
 * nodes override Read, because their arrays of references need a class check once the base class
 * has loaded them.
 */
#pragma once
// Storable list records of land templates (per-template resource names and counts, named
// configurations, typed lump lists). Nothing reads them beyond the generic container machinery.
#include "code/brantle/land/LandTemplateRecords.h"

#define ZN_LAND_TEMPLATE_LIST_FIELDS(FIELD, ARRAY)                                                                     \
    ARRAY(0, ResourceName, XString)                                                                                    \
    ARRAY(1, MaxInstanceCount, uint32_t)                                                                               \
    ARRAY(2, IsDetail, uint32_t)                                                                                       \
    ARRAY(3, PreviewGeometry, XNode*)

// The arrays are separate and nothing here holds them to one length, so code that walks them side
// by side must check each count.
class LandTemplateList : public XNode
{
    ZN_DECLARE_RECORD(LandTemplateList, XNode, "{4AC77258-BD59-4F5C-BAE5-3B3F1BA1D928}", ZN_LAND_TEMPLATE_LIST_FIELDS)
public:
    ZefResult Read(XObjectInputStream* stream) override;
};

#define ZN_TEMPLATE_CONFIG_FIELDS(FIELD, ARRAY)                                                                        \
    FIELD(0, Name, XString, "", "")                                                                                    \
    ARRAY(1, MaxInstanceCount, uint32_t)

class TemplateConfig : public XContainer
{
    ZN_DECLARE_RECORD(TemplateConfig, XContainer, "{28845282-47C5-4656-B73A-BDB29B8C4A76}", ZN_TEMPLATE_CONFIG_FIELDS)
};

// LumpType starts as kLT_NumTypes, which stands for no type.
#define ZN_LAND_TEMPLATE_FIELDS(FIELD, ARRAY)                                                                          \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, LumpType, LumpTypeEnum, kLT_NumTypes, kLT_NumTypes)

class LandTemplate : public XContainer
{
    ZN_DECLARE_RECORD(LandTemplate, XContainer, "{1B61A015-6BC6-4D44-A093-B93ADAD3FAB7}", ZN_LAND_TEMPLATE_FIELDS)
};

#define ZN_MULTI_CONFIG_LAND_TEMPLATE_LIST_FIELDS(FIELD, ARRAY) ARRAY(0, Lumps, LandTemplate*)

// Its Read accepts only LandTemplate objects in Lumps and answers E_NOINTERFACE otherwise.
class MultiConfigLandTemplateList : public XNode
{
    ZN_DECLARE_RECORD(MultiConfigLandTemplateList, XNode, "{E9503F83-92BC-4C74-A786-8C41F252224F}",
                      ZN_MULTI_CONFIG_LAND_TEMPLATE_LIST_FIELDS)
public:
    ZefResult Read(XObjectInputStream* stream) override;
};
