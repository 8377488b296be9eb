#include "command_line.h"

#include <cstdio>
#include <cstdlib>

namespace sm {

int CommandLine::Help() const {
    std::fputs(usage, stdout);
    return 0;
}

int CommandLine::Refuse(const std::string& why) const {
    std::fprintf(stderr, "%s: %s (see --help)\n", program, why.c_str());
    return 2;
}

bool CommandLine::Count(const char* text, long lo, long hi, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace sm
