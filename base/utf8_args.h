#pragma once

#include <string>
#include <vector>

// The command-line arguments after the program's name, as UTF-8. On Windows `argv` holds them in
// the ANSI code page, which cannot spell every file name, so they are read from the wide command
// line instead; elsewhere `argv` is UTF-8 already and comes back as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Makes the console show the program's UTF-8 output as text. A Windows console reads output in
// its own code page (a Japanese message came out as mojibake), so std::cout and std::cerr on a
// console write through WriteConsoleW (console_output.h, where PutText and PrintText do the same
// for C stdio), and for anything else written to it the output code page is UTF-8 while the
// program runs and goes back to what it was at exit; elsewhere there is nothing to do.
void UseUtf8Console();

// An environment variable as UTF-8 ("" when it is not set). On Windows the narrow environment is
// in the ANSI code page too, so the wide one is read.
std::string Utf8Environment(const std::string& name);
