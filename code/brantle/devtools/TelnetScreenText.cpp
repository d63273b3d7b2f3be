/*
 * Builds console pages in memory and prints each with one call. The page methods append to a
 * single string in call order, so Clear comes first and At goes before the text it places. The
 * free functions each fill a local page that ends with its Send.
 */
#include "code/brantle/devtools/TelnetScreenText.h"

#include "engine/kernel/debug/TelnetConsole.h"

std::string ZNTelnetFitColumn(const char* text, size_t width)
{
    std::string out = text ? text : "";
    // At width 3 or less the dots have no room, so the text is just cut: "Sheep" at 3 gives "She",
    // at 8 it stays whole.
    if (out.size() > width)
        out = width > 3 ? out.substr(0, width - 3) + "..." : out.substr(0, width);
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would turn into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    out.resize(width, ' ');
    return out;
}

void ZNTelnetPage::Clear()
{
    ZefTelnetAppendClearScreen(m_Out);
    ZefTelnetAppendHome(m_Out);
}

void ZNTelnetPage::At(int column, int row)
{
    ZefTelnetAppendCursorPos(m_Out, column, row);
}

void ZNTelnetPage::Text(const char* text, int colour)
{
    ZefTelnetAppendText(m_Out, text, colour);
}

void ZNTelnetPage::Line(const char* text, int colour)
{
    ZefTelnetAppendLine(m_Out, text, colour);
}

void ZNTelnetPage::Send(int slot)
{
    // The page already holds its colours and line ends: -1 adds no colour of its own.
    if (!m_Out.empty())
        ZefTelnetPrint(slot, m_Out.c_str(), -1);
    // Emptied after printing, so a second Send without new text prints nothing.
    m_Out.clear();
}

void ZNTelnetSendLines(int slot, const char* const* lines, size_t count, int colour)
{
    ZNTelnetPage page;
    page.Clear();
    for (size_t i = 0; i < count; ++i)
        page.Line(lines[i], colour);
    page.Send(slot);
}

void ZNTelnetSendListFrame(int slot, const char* header, const char* separator, const char* emptyRow, int rows)
{
    ZNTelnetPage page;
    page.Clear();
    page.Line(header, kTelnetBrightGreen);
    page.Line(separator, kTelnetBrightGreen);
    for (int i = 0; i < rows; ++i)
        page.Line(emptyRow, kTelnetBrightGreen);
    page.Send(slot);
}

void ZNTelnetSendText(int slot, const char* text)
{
    ZNTelnetPage page;
    page.Clear();
    page.Text(text, kTelnetReset);
    page.Send(slot);
}
