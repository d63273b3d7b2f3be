/*
 * Gives stream and storage tests a private place on disk and a stream they can watch. The fixture
 * moves the process into a new temporary folder, points the user folder there and collects
 * debugger lines; on the way out it undoes this in the order that keeps each step valid. Working
 * folder, environment and output hook belong to the whole process, so tests using it cannot run
 * side by side in one process.
 */
#pragma once
// Helpers shared by the stream, storage and log tests: a temporary working folder, a capture
// of the debugger output, and a plain stream that counts and can be told to fail.
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/log/ZefLogFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace streamtest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a test that must tell the two
    // apart has to check for existence.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& p, const std::string& bytes)
{
    // A bare name has no parent path, so "." stands in for it; "inside/ok.txt" creates "inside"
    // first.
    fs::create_directories(p.parent_path().empty() ? fs::path(".") : p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Runs a test in a fresh temporary working folder and captures finished debugger lines.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Old = fs::current_path();
        char pattern[] = "/tmp/zef_stream_XXXXXX";
        // mkdtemp writes the final name over the X characters, which is why the pattern is a
        // writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        fs::current_path(m_Dir);
        // What the program writes for the user (the log) lands in the same folder.
        const char* userDir = std::getenv("ZEF_USER_DIR");
        // Kept apart from the text so that TearDown can tell a variable set to nothing from one
        // that was not set.
        m_HadUserDir = userDir != nullptr;
        m_OldUserDir = userDir ? userDir : "";
        setenv("ZEF_USER_DIR", m_Dir.c_str(), 1);
        ZefSetDebuggerOutputHook(&Capture, &m_Lines);
    }
    void TearDown() override
    {
        ZefLogToFile("\n");
        // The hook holds a pointer to m_Lines and must be gone before the fixture is destroyed.
        ZefSetDebuggerOutputHook(nullptr, nullptr);
        if (m_HadUserDir)
            setenv("ZEF_USER_DIR", m_OldUserDir.c_str(), 1);
        else
            unsetenv("ZEF_USER_DIR");
        // The process leaves the folder before it is deleted; m_Dir is absolute, so it still names
        // the right place.
        fs::current_path(m_Old);
        fs::remove_all(m_Dir);
    }
    static void Capture(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); }
    // Counts lines and not occurrences: a line holding the text twice adds one.
    int CountLinesWith(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : m_Lines)
            n += line.find(text) != std::string::npos;
        return n;
    }

    fs::path m_Old, m_Dir;
    std::string m_OldUserDir;
    bool m_HadUserDir = false;
    std::vector<std::string> m_Lines;
};

// An in-memory stream outside the object model: counts calls and fails writes on request.
class ProbeStream : public XStream
{
public:
    explicit ProbeStream(std::string bytes = {}) : m_Bytes(std::move(bytes)) {}
    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return m_Refs++; }
    // Reaching zero frees nothing, so the stream can live on the stack.
    int Release() override { return --m_Refs; }
    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override
    {
        ++m_Reads;
        uint64_t left = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
        uint32_t n = uint32_t(left < length ? left : length);
        memcpy(buffer, m_Bytes.data() + m_Position, n);
        m_Position += n;
        if (read)
            *read = n;
        // A short read is a success: with 10 bytes, position 8 and length 4 it gives 2 bytes and
        // S_OK. Only a read that asks for something and gets nothing reports the end.
        return n == 0 && length ? ZEF_E_ENDOFDATA : S_OK;
    }
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override
    {
        // Recorded ahead of the failure check, so refused writes are listed too.
        m_WriteSizes.push_back(length);
        if (m_FailWrites)
            return E_FAIL;
        m_Bytes.replace(m_Position, length, static_cast<const char*>(buffer), length);
        m_Position += length;
        if (written)
            *written = length;
        return S_OK;
    }
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* old) override
    {
        if (old)
            *old = m_Position;
        int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_Position) : int64_t(m_Bytes.size());
        m_Position = uint64_t(base + offset);
        return S_OK;
    }
    ZefResult SetSize(uint64_t length) override
    {
        m_Bytes.resize(length);
        return S_OK;
    }
    ZefResult Stat(XStreamStat* stat) override
    {
        *stat = {m_Bytes.size(), "probe", 0};
        return S_OK;
    }

    std::string m_Bytes;
    uint64_t m_Position = 0;
    int m_Refs = 1;
    int m_Reads = 0;
    bool m_FailWrites = false;
    std::vector<uint32_t> m_WriteSizes;
};

} // namespace streamtest
