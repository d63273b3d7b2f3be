#pragma once
// Error reports of the maths code, with the engine's source-position prefix ".\File (line): ".

// Sends ".\<file> (<line>): <message>" to the engine's error stream (message is not a format).
void ZefMathReport(const char* file, int line, const char* message);
