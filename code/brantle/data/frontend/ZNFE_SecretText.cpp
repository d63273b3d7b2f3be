/*
 * Holds typed text in a fixed array that stays zero beyond its length, and overwrites characters
 * as they are removed. Take and the destructor both finish through Clear.
 */
#include "code/brantle/data/frontend/ZNFE_SecretText.h"

ZN_IMPLEMENT_RECORD(ZNFE_SecretText, XContainer, ZNFE_SECRET_TEXT_FIELDS)

namespace {

// A wipe the compiler may not drop as a dead store.
void Wipe(char* bytes, size_t count)
{
    volatile char* p = bytes;
    for (size_t i = 0; i < count; ++i)
        p[i] = 0;
}

} // namespace

ZNFE_SecretText::~ZNFE_SecretText()
{
    Clear();
}

bool ZNFE_SecretText::Append(char c)
{
    // At length 255 the next character is refused, so the last byte stays 0.
    if (c == 0 || m_Length + 1 >= kCapacity)
        return false;
    m_Text[m_Length++] = c;
    return true;
}

void ZNFE_SecretText::Backspace()
{
    if (m_Length > 0)
        Wipe(&m_Text[--m_Length], 1);
}

size_t ZNFE_SecretText::Take(char* buffer, size_t size)
{
    size_t copied = 0;
    if (buffer != nullptr && size > 0) {
        copied = m_Length < size - 1 ? m_Length : size - 1;
        for (size_t i = 0; i < copied; ++i)
            buffer[i] = m_Text[i];
        buffer[copied] = 0;
    }
    // Runs even when the buffer is null or too short for the whole text.
    Clear();
    return copied;
}

void ZNFE_SecretText::Clear()
{
    Wipe(m_Text, sizeof(m_Text));
    m_Length = 0;
}
