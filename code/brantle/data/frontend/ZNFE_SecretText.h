#pragma once
// ZNFE_SecretText: where the front end keeps what is typed into a text entry box with PassWord
// set, in place of a string data value. It declares no fields, so a bank, a network stream or
// a debug page that meets it stores or shows an empty record, never the text; the text is wiped
// when taken, cleared or released. Nothing logs it.
#include "code/brantle/data/records/GameRecord.h"

#include <cstddef>

#define ZNFE_SECRET_TEXT_FIELDS(FIELD, ARRAY)

class ZNFE_SecretText : public XContainer
{
    ZN_DECLARE_RECORD(ZNFE_SecretText, XContainer, "{EE89838B-F4A6-4EB1-93FD-F088F5F23277}", ZNFE_SECRET_TEXT_FIELDS)
public:
    static constexpr size_t kCapacity = 256;

    ~ZNFE_SecretText();

    // Appends one typed character; false (nothing kept) once the text is full or for a 0.
    bool Append(char c);
    // Removes the last character.
    void Backspace();
    size_t GetLength() const { return m_Length; }
    // Copies the text into the buffer (cut to fit, ended with 0), then wipes it; returns the
    // length copied. The caller wipes its buffer after use.
    size_t Take(char* buffer, size_t size);
    void Clear();

private:
    char m_Text[kCapacity] = {};
    size_t m_Length = 0;
};
