/*
 * Loads a level's heightmap: HeightmapPathOfLevel derives the file path from the level path,
 * LoadHeightmapFile opens it, ReadHeightmapStream insists on the exact length, and
 * DecodeHeightmapFile turns the bytes into heights and blend values. The caller's arrays are
 * written only after every check has passed, so a refused file leaves them as they were.
 */
#include "code/brantle/land/HeightmapFile.h"

#include "code/brantle/data/shared/CheckedArray.h"
#include "code/brantle/land/HeightmapMesh.h"
#include "code/brantle/land/LandLevelFile.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kOpenRead = 0x1;
// Size of the height block at four bytes a sample, and so also the offset at which the blend bytes
// begin.
constexpr uint32_t kHeightBytes = 4 * kHeightmapSamples;

ZefResult RefuseSize(const char* what, uint64_t size)
{
    ZefReportErrorF("***Error: Heightmap: '%.*s' holds %llu bytes, not %u; it is not used\n", kZefReportEchoMax, what,
                    static_cast<unsigned long long>(size), kHeightmapFileBytes);
    return E_FAIL;
}

} // namespace

ZefResult DecodeHeightmapFile(const uint8_t* bytes, size_t size, const char* what, float* heights, uint8_t* blend)
{
    if (bytes == nullptr || size != kHeightmapFileBytes)
        return RefuseSize(what, bytes != nullptr ? size : 0);
    // Decoding goes to a local array first, because a bad height may turn up only at the last
    // sample.
    float decoded[kHeightmapSamples];
    for (int32_t k = 0; k < kHeightmapSamples; ++k) {
        const uint8_t* p = bytes + 4 * k;
        // Puts the float together from its low byte upwards, so the host's byte order and the
        // buffer's alignment do not matter: 00 00 80 3F becomes 0x3F800000, which is 1.0.
        const uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        decoded[k] = std::bit_cast<float>(word);
        if (!std::isfinite(decoded[k])) {
            ZefReportErrorF("***Error: Heightmap: '%.*s' has a height that is no number at sample %d; it is not "
                            "used\n",
                            kZefReportEchoMax, what, int(k));
            return E_FAIL;
        }
    }
    std::memcpy(heights, decoded, sizeof(decoded));
    std::memcpy(blend, bytes + kHeightBytes, kHeightmapSamples);
    return S_OK;
}

ZefResult ReadHeightmapStream(XStream* stream, const char* what, float* heights, uint8_t* blend)
{
    XStreamStat stat = {};
    // A failed Stat is no refusal; the length is then judged by the reads below.
    if (stream != nullptr && ZefSucceeded(stream->Stat(&stat)) && stat.Size != kHeightmapFileBytes)
        return RefuseSize(what, stat.Size);
    CheckedArray<uint8_t> bytes;
    bytes.Allocate(int32_t(kHeightmapFileBytes), "ReadHeightmapStream");
    if (stream == nullptr || ZefFailed(bytes.Read(stream, int32_t(kHeightmapFileBytes)))) {
        ZefReportErrorF("***Error: Heightmap: '%.*s' is shorter than %u bytes; it is not used\n", kZefReportEchoMax,
                        what, kHeightmapFileBytes);
        return E_FAIL;
    }
    // A stream that cannot tell its size must end here too.
    uint8_t more = 0;
    uint32_t read = 0;
    if (ZefSucceeded(stream->Read(&more, 1, &read)) && read != 0) {
        ZefReportErrorF("***Error: Heightmap: '%.*s' is longer than %u bytes; it is not used\n", kZefReportEchoMax,
                        what, kHeightmapFileBytes);
        return E_FAIL;
    }
    return DecodeHeightmapFile(bytes.GetData(), kHeightmapFileBytes, what, heights, blend);
}

bool HeightmapPathOfLevel(const char* level, std::string* path)
{
    // Cleared before any check, so a false return leaves an empty path and not an old one.
    path->clear();
    const std::string text = level != nullptr ? level : "";
    // "Maps/" + at least one character + a four-character extension.
    if (text.size() < 4 || text.size() <= 9 || text.compare(0, 5, "Maps/") != 0 || text[text.size() - 4] != '.')
        return false;
    // The 9 is the five characters of "Maps/" plus a dot and three letters. "Maps/Foo.xml" has 12
    // characters, so 3 are taken and the result is "Maps/Foo.hmp"; "Maps/.xml" has just 9 and was
    // refused above.
    const std::string name = text.substr(5, text.size() - 9);
    if (!IsBareLandName(name))
        return false;
    *path = "Maps/" + name + ".hmp";
    return true;
}

ZefResult LoadHeightmapFile(const std::string& path, float* heights, uint8_t* blend)
{
    ZefPtr<XStream> file;
    // A file that does not open fails without a log line from this function, unlike one with bad
    // contents.
    if (ZefFailed(ZefOpenGivenPath(path.c_str(), kOpenRead, file.Put())) || !file)
        return E_FAIL;
    return ReadHeightmapStream(file.Get(), path.c_str(), heights, blend);
}
