#include "engine/sound/support/SoundProcessorInfo.h"

#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {
int32_t SoundProcessorVendorCode(const char* id)
{
    if (std::strcmp(id, "GenuineIntel") == 0)
        return 1;
    if (std::strcmp(id, "AuthenticAMD") == 0)
        return 2;
    if (std::strcmp(id, "CyrixInstead") == 0)
        return 3;
    if (std::strcmp(id, "CentaurHauls") == 0)
        return 4;
    return 0;
}

void SoundProcessorCopy(char* out, size_t size, const char* text)
{
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
}
} // namespace

void SoundFillProcessorInfo(SoundProcessorInfo& info, const uint32_t leaf0[4], const uint32_t leaf1[4],
                            uint32_t extendedFeatures, const char* brand)
{
    info = SoundProcessorInfo{};
    char id[13];
    std::memcpy(id, &leaf0[1], 4); // EBX, EDX, ECX spell the vendor
    std::memcpy(id + 4, &leaf0[3], 4);
    std::memcpy(id + 8, &leaf0[2], 4);
    id[12] = 0;
    info.VendorCode = SoundProcessorVendorCode(id);
    info.Stepping = int32_t(leaf1[0] & 0xF);
    info.Model = int32_t((leaf1[0] >> 4) & 0xF);
    info.Family = int32_t((leaf1[0] >> 8) & 0xF);
    info.LogicalCount = int32_t((leaf1[1] >> 16) & 0xFF);
    info.Features = leaf1[3];
    info.ExtendedFeatures = extendedFeatures;
    switch (info.VendorCode) {
    case 1:
        SoundProcessorCopy(info.Vendor, sizeof(info.Vendor), "Intel");
        break;
    case 2:
        SoundProcessorCopy(info.Vendor, sizeof(info.Vendor), "AMD");
        break;
    case 3:
        SoundProcessorCopy(info.Vendor, sizeof(info.Vendor), info.Family == 6 && info.Model == 5 ? "Via" : "Cyrix");
        break;
    case 4:
        SoundProcessorCopy(info.Vendor, sizeof(info.Vendor), info.Family < 6 ? "IDT" : "Via");
        break;
    default:
        break;
    }
    if (brand) {
        const char* at = brand;
        const char* end = brand + 48;
        while (at < end && *at == ' ')
            ++at;
        size_t n = 0;
        while (at + n < end && at[n])
            ++n;
        std::memcpy(info.Name, at, n);
        info.Name[n] = 0;
    }
    const uint32_t f = info.Features;
    info.Fpu = (f & 1u) != 0;
    info.ConditionalMove = (f & (1u << 15)) != 0;
    info.Mmx = (f & (1u << 23)) != 0;
    info.Fxsave = (f & (1u << 24)) != 0;
    info.Sse = (f & (1u << 25)) != 0;
    info.Sse2 = (f & (1u << 26)) != 0;
    info.Amd3DNow = (extendedFeatures & (1u << 31)) != 0;
    info.Identified = true;
}

const SoundProcessorInfo& SoundIdentifyProcessor()
{
    static SoundProcessorInfo info;
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__x86_64__) || defined(__i386__)
        uint32_t leaf0[4] = {};
        uint32_t leaf1[4] = {};
        if (!__get_cpuid(0, &leaf0[0], &leaf0[1], &leaf0[2], &leaf0[3]))
            return;
        if (leaf0[0] >= 1)
            __get_cpuid(1, &leaf1[0], &leaf1[1], &leaf1[2], &leaf1[3]);
        uint32_t extended = 0;
        char brand[48] = {};
        const char* brandText = nullptr;
        uint32_t maxExtended = __get_cpuid_max(0x80000000u, nullptr);
        uint32_t r[4];
        if (maxExtended > 0x80000000u && __get_cpuid(0x80000001u, &r[0], &r[1], &r[2], &r[3]))
            extended = r[3];
        if (maxExtended >= 0x80000004u) {
            for (uint32_t leaf = 0; leaf < 3; ++leaf) {
                __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
                std::memcpy(brand + leaf * 16, r, 16);
            }
            brandText = brand;
        }
        SoundFillProcessorInfo(info, leaf0, leaf1, extended, brandText);
#endif
    });
    return info;
}

int32_t SoundRoundClock(int32_t m)
{
    const int32_t t = m / 100 + 1;
    const int32_t near50 = (m + 25) / 50 * 50;
    const int32_t near33 = ((3 * m + 48) / 100 * 100) / 3;
    const int32_t near25 = (m + 12) / 25 * 25;
    for (int32_t candidate : {near50, near33, near25}) {
        const int32_t d = candidate > m ? candidate - m : m - candidate;
        if (d <= t)
            return candidate;
    }
    return m;
}
