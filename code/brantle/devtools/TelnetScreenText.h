#pragma once
// Building the pages of the developer screens on the telnet console (80 columns by 25 rows):
// text placed at a column and row in a console colour, collected and sent in one piece.
#include <cstddef>
#include <string>

// Console colours the screens use.
constexpr int kTelnetBrightRed = 1;
constexpr int kTelnetBrightGreen = 2;
constexpr int kTelnetBrightWhite = 7;
constexpr int kTelnetNormalWhite = 8;
constexpr int kTelnetReset = 9;

// The text in a column of the width: a longer text becomes its first width - 3 characters and
// "...", a shorter one is padded with blanks. Control characters show as '?', so that no name
// or value from the banks can steer the client's terminal.
std::string ZNTelnetFitColumn(const char* text, size_t width);

class ZNTelnetPage
{
public:
    void Clear();
    void At(int column, int row);
    void Text(const char* text, int colour);
    void Text(const std::string& text, int colour) { Text(text.c_str(), colour); }
    // The text and a line end.
    void Line(const char* text, int colour);
    // Sends what was collected to the screen's client and starts again.
    void Send(int slot);

private:
    std::string m_Out;
};

// Whole pages the screens share, each cleared first and sent at once: lines one a row in a colour
// (an introduction), a list's frame (header, separator and empty rows, in bright green) before
// its rows are drawn, and one text (the notice of a page the screen does not have).
void ZNTelnetSendLines(int slot, const char* const* lines, size_t count, int colour);
void ZNTelnetSendListFrame(int slot, const char* header, const char* separator, const char* emptyRow, int rows);
void ZNTelnetSendText(int slot, const char* text);
