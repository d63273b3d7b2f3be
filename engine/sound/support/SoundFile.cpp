/*
 * Wraps the installed file hooks with a handle, a tracked position and a cached size. Seeks and
 * reads update m_position from what the hooks report, which lets SeekTo and SeekFromEnd skip
 * needless seeks and Remaining answer without asking for the position. The two functions at the
 * end build a path from folder, name and extension, and open it.
 */
#include "engine/sound/support/SoundFile.h"

#include "engine/sound/support/SoundMemory.h"

#include <cstring>

bool SoundFile::Open(const char* path)
{
    // Releases the previous handle first; a failed open therefore leaves the file closed.
    Close();
    m_handle = SoundGetFileHooks().Open(path);
    m_position = 0;
    m_size = 0;
    m_sizeKnown = false;
    return m_handle != kSoundNoFile;
}

void SoundFile::Close()
{
    if (m_handle != kSoundNoFile)
        SoundGetFileHooks().Close(m_handle);
    m_handle = kSoundNoFile;
}

bool SoundFile::SeekTo(int64_t position)
{
    if (!IsOpen() || position < 0)
        return false;
    if (position == m_position)
        return true;
    int64_t reached = SoundGetFileHooks().Seek(m_handle, position, kSoundSeekStart);
    // A seek that lands elsewhere still moves the tracked position, though the call answers false.
    if (reached >= 0)
        m_position = reached;
    return reached == position;
}

bool SoundFile::Skip(int64_t count)
{
    if (count == 0)
        return true;
    if (!IsOpen())
        return false;
    int64_t wanted = m_position + count;
    int64_t reached = SoundGetFileHooks().Seek(m_handle, count, kSoundSeekCurrent);
    if (reached >= 0)
        m_position = reached;
    return reached == wanted;
}

bool SoundFile::SeekFromEnd(int64_t offset)
{
    if (!IsOpen())
        return false;
    // Needs a known size: with 1000 bytes and an offset of -128, a file already at 872 is not
    // moved.
    if (m_sizeKnown && m_position == m_size + offset)
        return true;
    int64_t reached = SoundGetFileHooks().Seek(m_handle, offset, kSoundSeekEnd);
    if (reached < 0)
        return false;
    m_position = reached;
    return true;
}

int64_t SoundFile::Tell()
{
    return IsOpen() ? SoundGetFileHooks().Tell(m_handle) : -1;
}

int64_t SoundFile::Read(void* buffer, int64_t count)
{
    int64_t read = 0;
    return ReadRaw(buffer, count, &read) ? read : 0;
}

bool SoundFile::ReadRaw(void* buffer, int64_t count, int64_t* read)
{
    *read = 0;
    if (!IsOpen() || count <= 0 || !buffer)
        return false;
    int64_t got = SoundGetFileHooks().Read(m_handle, count, buffer);
    if (got <= 0)
        return false;
    // Holds the count to the buffer's size, so the position cannot advance past what was asked
    // for.
    if (got > count)
        got = count;
    m_position += got;
    *read = got;
    return true;
}

void* SoundFile::ReadAll(int64_t* size)
{
    *size = 0;
    int64_t total = Size();
    // An empty file gives null, just as a failure does. On success the caller owns the block and
    // releases it with SoundFree.
    if (total <= 0 || !SeekTo(0))
        return nullptr;
    void* block = SoundAlloc(size_t(total));
    if (!block)
        return nullptr;
    if (!ReadExact(block, total)) {
        SoundFree(block);
        return nullptr;
    }
    *size = total;
    return block;
}

int64_t SoundFile::Size()
{
    if (m_sizeKnown)
        return m_size;
    if (!IsOpen())
        return -1;
    // Measured by seeking to the end and back, once per open file. If the way back fails, the
    // position is recorded as the end, where the handle was left.
    int64_t back = m_position;
    int64_t end = SoundGetFileHooks().Seek(m_handle, 0, kSoundSeekEnd);
    if (end < 0)
        return -1;
    int64_t returned = SoundGetFileHooks().Seek(m_handle, back, kSoundSeekStart);
    m_position = returned >= 0 ? returned : end;
    m_size = end;
    m_sizeKnown = true;
    return m_size;
}

int64_t SoundFile::Remaining()
{
    int64_t size = Size();
    return size > m_position ? size - m_position : 0;
}

bool SoundBuildPath(const char* folder, const char* name, const char* extension, char* path, size_t pathSize)
{
    if (!folder || !name || !extension || !path || pathSize == 0)
        return false;
    size_t folderLength = std::strlen(folder);
    size_t nameLength = std::strlen(name);
    size_t extensionLength = std::strlen(extension);
    // The comparison is case-sensitive, so "hit.WAV" still gains ".wav".
    bool hasExtension = nameLength >= extensionLength &&
                        std::memcmp(name + nameLength - extensionLength, extension, extensionLength) == 0;
    // No separator is added, so the folder must bring its own: "snd/", "hit" and ".wav" make 11
    // characters and need 12 bytes.
    size_t total = folderLength + nameLength + (hasExtension ? 0 : extensionLength);
    if (total > kSoundMaxPath || total + 1 > pathSize)
        return false;
    std::memcpy(path, folder, folderLength);
    std::memcpy(path + folderLength, name, nameLength);
    if (!hasExtension)
        std::memcpy(path + folderLength + nameLength, extension, extensionLength);
    path[total] = '\0';
    return true;
}

bool SoundOpenByName(SoundFile& file, const char* folder, const char* name, const char* extension)
{
    char path[kSoundMaxPath + 1];
    // When the path cannot be built, Open is not called and the file keeps whatever it had open.
    return SoundBuildPath(folder, name, extension, path, sizeof path) && file.Open(path);
}
