#pragma once
// Where the testbed reads and writes files, and what it says when one will not load.
#include <string>
#include <vector>

namespace testbed {

/// The folder the testbed writes into: $XDG_DATA_HOME/sprymesh-testbed, or
/// ~/.local/share/sprymesh-testbed. Made when first asked for; empty when neither
/// variable is set.
std::string DataDir();
/// A file name in the data folder (a path with a folder of its own is kept as it is).
std::string DataPath(const std::string& name);

/// The sample files that come with the testbed (media/samples, from the working
/// folder or beside the program), sorted by name.
std::vector<std::string> SampleFiles();

/// What a loader is asked to read.
enum class LoadKind { Body, Zone };

/// Why a load of `path` as a body or zone file failed, in a few words ("no such
/// file", "not a body file", "cut short: ..."), for one line of the testbed's own.
/// `thrown` is the text of the stream error the loader raised, if it raised one.
/// Every failed load of the testbed goes through here.
std::string LoadFailure(const std::string& path, LoadKind kind, const std::string& thrown = "");

}  // namespace testbed
