/*
 * Passes named values to the resource manager under the bank's section, then writes that section
 * to a file and clears it. Plain values reach the manager at once, while records wait in m_Records
 * until a save, so callers can go on filling them. A failed add is reported and remembered in
 * m_Ok, and the save goes ahead but answers false. Notes are put into the finished XML file
 * afterwards.
 */
#include "tools/databanks/DataBank.h"

#include "engine/runtime/text/XString.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

void Bank::Add(const std::string& name, const char* text)
{
    Check(m_Manager->AddResource(XString(name.c_str()), text, m_Section, 0), name);
}

void Bank::Add(const std::string& name, int32_t value)
{
    Check(m_Manager->AddResource(XString(name.c_str()), value, m_Section, 0), name);
}

void Bank::Add(const std::string& name, float value)
{
    Check(m_Manager->AddResource(XString(name.c_str()), value, m_Section, 0), name);
}

void Bank::Add(const std::string& name, const XVector3& value)
{
    // The vector goes over as a pointer to its first component, so x, y and z must lie together in
    // memory.
    Check(m_Manager->AddResource(XString(name.c_str()), &value.x, m_Section, 0), name);
}

// Signed and unsigned values are separate kinds of record, so a 4 added here is not the same as
// Add with int32_t(4).
void Bank::AddUnsigned(const std::string& name, uint32_t value)
{
    Check(m_Manager->AddResource(XString(name.c_str()), value, m_Section, 0), name);
}

void Bank::AddColour(const std::string& name, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    const Color4ub colour{red, green, blue, alpha};
    Check(m_Manager->AddResource(XString(name.c_str()), &colour, m_Section, 0), name);
}

bool Bank::Save(const std::string& folder, const std::string& path)
{
    for (const auto& [name, record] : m_Records)
        Check(m_Manager->AddResource(XString(name.c_str()), record.Get(), m_Section, 0), name);
    // The manager has its copies now; records left here would be added again by another save.
    m_Records.clear();
    const ZefResult r = m_Manager->SaveBank(path.c_str(), m_Section, kADR_XmlFormat);
    // The section is cleared for the next bank whatever the save answered.
    (void)m_Manager->ClearBank(m_Section);
    if (ZefFailed(r))
        std::fprintf(stderr, "databanks: cannot write %s\n", path.c_str());
    // The notes need the written file, so a failed save skips them. SaveBank's path is relative to
    // the storage, while WriteNotes opens the file directly and needs the folder in front.
    const bool noted = ZefSucceeded(r) && WriteNotes(folder + "/" + path);
    return m_Ok && ZefSucceeded(r) && noted;
}

// Notes are not written in this form.
bool Bank::SaveObjectFile(const std::string& path)
{
    for (const auto& [name, record] : m_Records)
        Check(m_Manager->AddResource(XString(name.c_str()), record.Get(), m_Section, 0), name);
    m_Records.clear();
    const ZefResult r = m_Manager->SaveBank(path.c_str(), m_Section, kADR_BinaryFormat);
    (void)m_Manager->ClearBank(m_Section);
    if (ZefFailed(r))
        std::fprintf(stderr, "databanks: cannot write %s\n", path.c_str());
    return m_Ok && ZefSucceeded(r);
}

void Bank::Check(ZefResult r, const std::string& name)
{
    if (ZefFailed(r)) {
        std::fprintf(stderr, "databanks: cannot add %s\n", name.c_str());
        m_Ok = false;
    }
}

// Each note goes on its own line in front of the value's record ("<X...ResourceDetails id='name'>").
bool Bank::WriteNotes(const std::string& file)
{
    if (m_Notes.empty())
        return true;
    // Checked before the file is opened, so a bad note leaves it as saved; XML forbids "--" inside
    // a comment.
    for (const auto& [name, note] : m_Notes)
        if (note.find("--") != std::string::npos || note.find('\n') != std::string::npos) {
            std::fprintf(stderr, "databanks: the note of %s is no one-line XML comment\n", name.c_str());
            return false;
        }
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::ostringstream out;
    std::istringstream lines(text);
    std::string line;
    size_t written = 0;
    while (std::getline(lines, line)) {
        const size_t open = line.find('<');
        const size_t id = line.find(" id='");
        if (open != std::string::npos && id != std::string::npos &&
            line.find("ResourceDetails id='") != std::string::npos) {
            // The name starts 5 characters after id, past " id='". In "<XResourceDetails
            // id='Test'>" id is 17 and end is 26, so 4 characters from 22 give "Test".
            const size_t end = line.find('\'', id + 5);
            const auto note = m_Notes.find(line.substr(id + 5, end - id - 5));
            if (note != m_Notes.end()) {
                // Repeats what precedes the '<', so the note is indented like its record.
                out << line.substr(0, open) << "<!-- " << note->second << " -->\n";
                ++written;
            }
        }
        out << line << '\n';
    }
    // A note whose name matched no record leaves the count short; the file is then not rewritten.
    if (written != m_Notes.size()) {
        std::fprintf(stderr, "databanks: %zu notes of %s name no value\n", m_Notes.size() - written, file.c_str());
        return false;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out.str();
    m_Notes.clear();
    return true;
}
