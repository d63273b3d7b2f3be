#pragma once
// Small helpers of the zip tests: files in a temporary folder and deterministic contents.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ziptest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& data)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Deterministic bytes that do not compress.
inline Bytes Noise(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = uint8_t(seed >> 24);
    }
    return b;
}

inline int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/zefzipXXXXXX";
        if (mkdtemp(pattern))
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

} // namespace ziptest
