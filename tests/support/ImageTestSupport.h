#pragma once
// Helpers of the image tests: images made from bytes, files in a temporary folder, and outside
// tools (Pillow through the system Python, ImageMagick) run with their output captured.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/data/textures/XImage.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

// Outside tools, called by their Debian paths (a stand-in convert may sit earlier on PATH).
inline const char* const kPython = "/usr/bin/python3";
inline const char* const kConvert = "/usr/bin/convert";
inline const char* const kIdentify = "/usr/bin/identify";

// A new image laid out for format, size and levels, level bytes copied from texels when given.
inline ZefPtr<XImage> MakeImage(uint32_t format, uint16_t width, uint16_t height, const Bytes& texels = {},
                                uint16_t levels = 1)
{
    ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
    image->m_Format = format;
    image->m_Width = width;
    image->m_Height = height;
    image->m_MipLevels = levels;
    EXPECT_EQ(image->AllocateMipLevels(), S_OK);
    if (!texels.empty()) {
        EXPECT_LE(texels.size(), image->m_Data.GetCount());
        std::copy(texels.begin(), texels.end(), image->m_Data.Edit(image->m_Data.GetCount()));
    }
    return image;
}

inline Bytes ImageBytes(const XImage* image)
{
    return Bytes(image->m_Data.GetData(), image->m_Data.GetData() + image->m_Data.GetCount());
}

inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// Runs a shell command; its standard output, and whether it exited with 0.
inline bool RunCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (output != nullptr)
        *output = text;
    return status == 0;
}

// True when the probe command runs (ZEF_REQUIRE it: under CI a missing tool fails the test).
inline bool HasTool(const std::string& probe)
{
    return RunCommand(probe + " >/dev/null 2>&1");
}

inline bool HasPillow()
{
    return HasTool(std::string(kPython) + " -c 'import PIL'");
}

inline bool HasImageMagick()
{
    return HasTool(std::string(kConvert) + " -version");
}

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/zefimageXXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
    }
    ~TempFolder()
    {
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

} // namespace imagetest
