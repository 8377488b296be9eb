#pragma once
/// What a program's command line is answered with: its usage for --help, one line
/// for a command line that cannot work, and whole numbers read as option values.
#include <string>

namespace sm {

/// A program's name and usage text.
struct CommandLine {
    const char* program;
    const char* usage;

    /// Prints the usage on stdout; returns the exit code, 0.
    int Help() const;
    /// Prints "PROGRAM: WHY (see --help)" on stderr; returns the exit code, 2.
    int Refuse(const std::string& why) const;
    /// Reads text, written in full, as a whole number from lo to hi.
    static bool Count(const char* text, long lo, long hi, int& out);
};

}  // namespace sm
