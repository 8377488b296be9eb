#pragma once
// How the file readers tell why a file failed to load. A reader that finds a file
// malformed raises LoadFault with a short reason; any other read error is the file
// ending early. Both are the stream's read error to whoever does not ask.
#include <string>

#include "host.h"

namespace sm::detail {

class LoadFault : public StreamError {
public:
    using StreamError::StreamError;
};

/// Refuses the file being read, for the reason given.
[[noreturn]] inline void Malformed(const std::string& why) {
    throw LoadFault(why);
}

/// The reason for the read error e, raised with the stream at byte pos.
inline std::string FaultReason(const StreamError& e, long pos) {
    if (dynamic_cast<const LoadFault*>(&e)) return e.what();
    return "cut short at byte " + std::to_string(pos);
}

/// Opens the file a loader reads: its stream, or null with fault saying why (fault is
/// cleared first, so that a load that goes on to succeed leaves it empty).
inline StreamPtr OpenToLoad(const StreamSource& source, std::string& fault) {
    fault.clear();
    bool notRegular = false;
    StreamPtr s = StreamOpenRead(source, &notRegular);
    if (!s) fault = notRegular ? "not a regular file" : "cannot be opened";
    return s;
}

}  // namespace sm::detail
