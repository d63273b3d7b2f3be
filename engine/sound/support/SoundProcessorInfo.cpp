/*
 * Reads an x86 processor's CPUID leaves once and decodes them into a record shared by the whole
 * program. SoundIdentifyProcessor gathers the raw words and works out the second-level cache by
 * vendor; SoundFillProcessorInfo then decodes them without touching the hardware. The cache has to
 * be known before that step because some model names depend on it. On other architectures, or when
 * leaf 0 cannot be read, the record keeps its defaults and Identified stays false. SoundRoundClock
 * stands apart and works on a clock value alone.
 */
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
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand;
    // longer text is cut.
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
}
} // namespace

int32_t SoundCacheFromDescriptors(const uint32_t leaf2[4])
{
    for (int i = 1; i < 16; ++i) {
        // Byte i sits in word i / 4 at bit 8 * (i % 4): byte 6 is bits 16-23 of the second word.
        // Byte 0 is skipped because it is a count in leaf 2, not a descriptor.
        const uint32_t byte = (leaf2[i / 4] >> (8 * (i % 4))) & 0xFF;
        if (byte == 0x40)
            return 0;
        if (byte > 0x40) {
            // A size nibble of 0 would shift by -1: it names half the smallest size.
            const uint32_t nibble = byte & 0xF;
            // Each step of the low nibble doubles the size: 0x41 gives 128 KB and 0x43 gives 128
            // << 2 = 512 KB. Nibble 15 gives 2097152, which still fits in int32_t.
            return nibble == 0 ? 64 : int32_t(128u << (nibble - 1));
        }
    }
    return 0;
}

// Picks a table by vendor, then narrows by family and model. Cache size splits Intel models 5 and
// 7, the brand index splits model 8, and stepping splits Pentium 4 and Centaur model 7. The result
// is a string literal, so the caller frees nothing.
const char* SoundProcessorModelName(int32_t vendor, int32_t family, int32_t model, int32_t stepping, int32_t brandIndex,
                                    int32_t cacheKb)
{
    constexpr const char* kUnknown = "<unknown>";
    switch (vendor) {
    case 1: // Intel
        if (family == 4)
            return "80486";
        if (family == 5)
            return "Pentium";
        if (family == 15)
            return stepping == 2 ? "Pentium 4 (sample)" : "Pentium 4";
        if (family != 6)
            return kUnknown;
        switch (model) {
        case 1:
            return "Pentium Pro";
        case 3:
            return "Pentium II";
        case 5:
            // With 1024 KB or more this is a Xeon, with 512 KB a Pentium II. A cache size of 0,
            // which is also the value when none could be read, gives Celeron.
            return cacheKb >= 1024 ? "Pentium II Xeon" : cacheKb > 0 ? "Pentium II" : "Celeron";
        case 6:
            return "Celeron";
        case 7:
            return cacheKb > 1023 ? "Pentium III Xeon" : "Pentium III";
        case 8:
            return brandIndex == 1   ? "Celeron"
                   : brandIndex == 2 ? "Pentium III"
                   : brandIndex == 3 ? "Pentium III Xeon"
                                     : kUnknown;
        case 10:
            return "Pentium III Xeon";
        case 11:
            return "Pentium III";
        default:
            return kUnknown;
        }
    case 2: // AMD
        if (family == 4)
            return "486 or 5x86";
        if (family == 5) {
            if (model >= 0 && model <= 3)
                return "K5";
            if (model == 6 || model == 7)
                return "K6";
            return model == 8 ? "K6-2" : model == 9 ? "K6-III" : kUnknown;
        }
        if (family == 6) {
            switch (model) {
            case 1:
                return "K7";
            case 2:
            case 4:
                return "Athlon";
            case 3:
            case 7:
                return "Duron";
            case 6:
            case 8:
                return "Athlon XP";
            default:
                return kUnknown;
            }
        }
        return kUnknown;
    case 3: // Cyrix
        if (family == 4)
            return "MediaGX";
        if (family == 5)
            return model == 2 ? "6x86" : model == 4 ? "GXm" : kUnknown;
        if (family == 6)
            return model == 0 ? "6x86MX" : model == 5 ? "Cyrix III" : kUnknown;
        return kUnknown;
    case 4: // Centaur
        if (family == 5)
            return model == 4 ? "WinChip C6" : kUnknown;
        if (family == 6) {
            switch (model) {
            case 6:
                return "C3 Samuel";
            case 7:
                return stepping < 8 ? "C3 Samuel 2" : "C3 Ezra";
            case 8:
                return "C3 Ezra-T";
            default:
                return kUnknown;
            }
        }
        return kUnknown;
    default:
        return kUnknown;
    }
}

void SoundFillProcessorInfo(SoundProcessorInfo& info, const uint32_t leaf0[4], const uint32_t leaf1[4],
                            uint32_t extendedFeatures, const char* brand, int32_t cacheKb)
{
    // Starting from the defaults keeps a reused record from showing an earlier vendor or brand
    // when this call supplies none.
    info = SoundProcessorInfo{};
    char id[13];
    std::memcpy(id, &leaf0[1], 4); // EBX, EDX, ECX spell the vendor
    // The words are stored as EBX, ECX, EDX but the text runs EBX, EDX, ECX, so word 3 is copied
    // before word 2.
    std::memcpy(id + 4, &leaf0[3], 4);
    std::memcpy(id + 8, &leaf0[2], 4);
    id[12] = 0;
    info.VendorCode = SoundProcessorVendorCode(id);
    // A signature of 0x673 gives stepping 3, model 7 and family 6. Bits above 13 are not decoded,
    // so family and model stay within 0 to 15.
    info.Stepping = int32_t(leaf1[0] & 0xF);
    info.Model = int32_t((leaf1[0] >> 4) & 0xF);
    info.Family = int32_t((leaf1[0] >> 8) & 0xF);
    info.Type = int32_t((leaf1[0] >> 12) & 0x3);
    info.BrandIndex = int32_t(leaf1[1] & 0xFF);
    info.CacheKb = cacheKb;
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
    // Uses the vendor code, signature fields, brand index and cache size, so those must be set
    // before this call.
    SoundProcessorCopy(info.ModelName, sizeof(info.ModelName),
                       SoundProcessorModelName(info.VendorCode, info.Family, info.Model, info.Stepping, info.BrandIndex,
                                               info.CacheKb));
    if (brand) {
        const char* at = brand;
        // The 48 bytes may come without a terminator, so both loops stop at this end. At most 48
        // characters are copied, which leaves the last byte of Name for the zero.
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
    // Callers arriving during the first run wait for it to finish, so they see a complete record.
    std::call_once(once, [] {
#if defined(__x86_64__) || defined(__i386__)
        uint32_t leaf0[4] = {};
        uint32_t leaf1[4] = {};
        // Returning here still counts as the one run, so identification is not tried again.
        if (!__get_cpuid(0, &leaf0[0], &leaf0[1], &leaf0[2], &leaf0[3]))
            return;
        // Without leaf 1 its words stay zero, and so do the signature fields and the flags read
        // from it.
        if (leaf0[0] >= 1)
            __get_cpuid(1, &leaf1[0], &leaf1[1], &leaf1[2], &leaf1[3]);
        uint32_t extended = 0;
        char brand[48] = {};
        const char* brandText = nullptr;
        // The result is 0 when there is no extended range, which makes the extended checks below
        // fail.
        uint32_t maxExtended = __get_cpuid_max(0x80000000u, nullptr);
        uint32_t r[4];
        if (maxExtended > 0x80000000u && __get_cpuid(0x80000001u, &r[0], &r[1], &r[2], &r[3]))
            extended = r[3];
        // All three brand leaves must exist; otherwise brandText stays null and Name stays empty.
        if (maxExtended >= 0x80000004u) {
            for (uint32_t leaf = 0; leaf < 3; ++leaf) {
                __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
                // Each leaf holds 16 characters across its four registers, so three leaves fill
                // the 48 bytes.
                std::memcpy(brand + leaf * 16, r, 16);
            }
            brandText = brand;
        }
        // The second-level cache: Intel lists it in leaf 2's descriptors, AMD in leaf 0x80000006.
        int32_t cacheKb = 0;
        const bool intel = std::memcmp(&leaf0[1], "Genu", 4) == 0 && std::memcmp(&leaf0[3], "ineI", 4) == 0 &&
                           std::memcmp(&leaf0[2], "ntel", 4) == 0;
        const bool amd = std::memcmp(&leaf0[1], "Auth", 4) == 0 && std::memcmp(&leaf0[3], "enti", 4) == 0 &&
                         std::memcmp(&leaf0[2], "cAMD", 4) == 0;
        if (intel && leaf0[0] > 1 && __get_cpuid(2, &r[0], &r[1], &r[2], &r[3]))
            cacheKb = SoundCacheFromDescriptors(r);
        // The upper half of ECX is the size in KB: 0x02006140 >> 16 gives 512.
        if (amd && maxExtended > 0x80000005u && __get_cpuid(0x80000006u, &r[0], &r[1], &r[2], &r[3]))
            cacheKb = int32_t(r[2] >> 16);
        SoundFillProcessorInfo(info, leaf0, leaf1, extended, brandText, cacheKb);
#endif
    });
    return info;
}

// Tries the nearest multiple of 50, then of 33 1/3, then of 25, and takes the first one close
// enough. For 448 the tolerance is 5 and 450 is taken; 310 is 10 away from its candidates and
// comes back unchanged.
int32_t SoundRoundClock(int32_t m)
{
    // One per cent rounded down plus 1, so clocks below 100 still get a tolerance of 1.
    const int32_t t = m / 100 + 1;
    const int32_t near50 = (m + 25) / 50 * 50;
    // Works on three times the clock so that thirds stay whole: 267 gives 801, which rounds to
    // 800, and 800 / 3 gives 266.
    const int32_t near33 = ((3 * m + 48) / 100 * 100) / 3;
    const int32_t near25 = (m + 12) / 25 * 25;
    for (int32_t candidate : {near50, near33, near25}) {
        const int32_t d = candidate > m ? candidate - m : m - candidate;
        if (d <= t)
            return candidate;
    }
    return m;
}
