#pragma once
// The blanks the text readers skip around names and values: space, tab and the line ends, as the
// C library's isspace counts them in the C locale (no locale is consulted).

constexpr bool ZefIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
