// The connections that have a configuration file in the data folder, and
// which of them a typed name most likely meant. The adapter creates a file
// with placeholder settings for any name it has not seen, so a mistyped name
// would otherwise go on to talk about a data source the user never named.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessel_probe {

// The configuration file of connection `name` in the adapter's data folder.
std::string ConfigurationFilePath(const std::string& name);

// The names of the connections whose Verdanta_<name>Configuration.xml is in
// `folder`, sorted; none when the folder cannot be read.
std::vector<std::string> ConfiguredConnections(const std::string& folder);

// How many one-character edits (insert, delete, replace, or swap of two
// neighbours) turn one name into the other, ignoring ASCII case.
std::size_t NameDistance(const std::string& a, const std::string& b);

// Whether `known` is likely what was meant by `typed`: the same ignoring
// case, or at most two edits away (one for names of up to four characters).
bool IsNearName(const std::string& typed, const std::string& known);

// `names` with the one equal to `typed` ignoring case first, then by
// distance, then alphabetically.
std::vector<std::string> NearestFirst(const std::string& typed, std::vector<std::string> names);

}  // namespace tessel_probe
