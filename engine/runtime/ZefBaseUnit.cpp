/*
 * Defines the XBase unit and lists its initialisers with their priorities, each with a start and a
 * cleanup function, where null stands for none. Processor features are read by one of these
 * initialisers into sProcessorFeatures and handed out by ZefGetProcessorFeatures, which gives 0
 * until that has run.
 */
#include "engine/runtime/ZefBaseUnit.h"

#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/described/XTypeConverter.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/log/ZefLogFile.h"
#include "engine/runtime/object/ZefClassListeners.h"
#include "engine/runtime/object/ZefInstanceTracking.h"
#include "engine/runtime/object/ZefStaticRegistration.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {
uint32_t sProcessorFeatures = 0;

// Does no work; it gives the XStringAlloc entry a start function.
ZefResult StringAllocInit()
{
    return S_OK;
}

ZefResult ClassListenersCleanup()
{
    ZefClearClassListeners();
    return S_OK;
}

ZefResult ProcessorFeaturesInit()
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__x86_64__) || defined(__i386__)
    // __get_cpuid returns 0 where leaf 1 is not supported; edx is then cleared, so no feature is
    // claimed. On other processors edx keeps its initial 0, with the same outcome.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        edx = 0;
#endif
    sProcessorFeatures = ZefProcessorFeaturesFromEdx(edx);
    return S_OK;
}
} // namespace

// Works on the given bits alone: 0x06000000 has bits 25 and 26 set and gives kZefCpuSse together
// with kZefCpuSse2.
uint32_t ZefProcessorFeaturesFromEdx(uint32_t edx)
{
    uint32_t flags = 0;
    if (edx & (1u << 25))
        flags |= kZefCpuSse;
    if (edx & (1u << 26))
        flags |= kZefCpuSse2;
    // The unsigned 1u matters at bit 31, the sign bit of a signed int.
    if (edx & (1u << 31))
        flags |= kZefCpuFlag4;
    if (edx & (1u << 30))
        flags |= kZefCpuFlag8;
    return flags;
}

uint32_t ZefGetProcessorFeatures()
{
    return sProcessorFeatures;
}

ZEF_DEFINE_UNIT(XBase, "XBase", "{7A3C0B1E-5D2F-4E8A-9B6C-1F0E2D3C4B5A}", true)

// The runtime unit's initialisers, all in this one file so that those of equal priority run in
// this order (static objects of one file are made in order; across files the order is the
// linker's).
ZEF_UNIT_INITIALIZER(XBase, FileLogging, "FileLogging", 127, &ZefFileLoggingInit, &ZefFileLoggingCleanup)
ZEF_UNIT_INITIALIZER(XBase, StringAlloc, "XStringAlloc", 120, &StringAllocInit, nullptr)
ZEF_UNIT_INITIALIZER(XBase, ComponentRegistry, "ComponentRegistry", 10, nullptr, &ZefClearRegistrations)
ZEF_UNIT_INITIALIZER(XBase, Storage, "Storage", 10, nullptr, &ZefStorageCleanup)
ZEF_UNIT_INITIALIZER(XBase, ClassListeners, "ZefClass", 0, nullptr, &ClassListenersCleanup)
ZEF_UNIT_INITIALIZER(XBase, InstanceTracking, "ZefClass", 0, &ZefSetUpInstanceTracking, &ZefCleanUpInstanceTracking)
ZEF_UNIT_INITIALIZER(XBase, BaseTypeConverters, "BaseTypeConverters", 0, &BaseTypeConvertersInit,
                     &BaseTypeConvertersCleanup)
ZEF_UNIT_INITIALIZER(XBase, ValueType, "ValueType", 0, &ValueTypeInit, &ValueTypeCleanup)
ZEF_UNIT_INITIALIZER(XBase, ProcessorFeatures, "CPU_id", 0, &ProcessorFeaturesInit, nullptr)
