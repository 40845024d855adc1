#pragma once

#include <optional>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "configuration/ConfigurationEntries.h"

// The XML form of the configuration record: the pieces Configuration::Save
// puts together and the list readers of the constructor. TinyXML's printer
// lays out the file, so the element and attribute order here is the file's.
namespace tessel::configuration_xml {

void AppendSetting(TiXmlElement& settings, const char* key, const std::string& value);
void AppendAGPaths(TiXmlElement& settings, const std::vector<AGPathEntry>& paths);
void AppendDiscreteTags(TiXmlElement& settings, const std::vector<DiscreteTagEntry>& tags);
void AppendAggregatedBatchNodes(TiXmlElement& settings, const std::vector<AggregatedBatchNodeEntry>& nodes);

// The commented samples that stand in for lists that are empty.
void AppendAGPathsSample(TiXmlElement& settings);
void AppendDiscreteTagsSample(TiXmlElement& settings);
void AppendAggregatedBatchNodeSample(TiXmlElement& settings);

// Each list starts at the first child element of the given name and takes
// every following sibling element, whatever its name, up to the parent's
// last child; comments in between are passed over. An attribute that an
// element lacks reads as empty text, so every element of a list becomes an
// entry and a later save writes it back with that attribute empty.
std::vector<AGPathEntry> ReadAGPathList(const TiXmlElement& parent);
std::vector<DiscreteTagEntry> ReadDiscreteTagList(const TiXmlElement& parent);
std::vector<AggregatedBatchNodeEntry> ReadAggregatedBatchNodeList(const TiXmlElement& settings);

struct LoadFailure {
    // Whether the file could not be opened or read at all; otherwise it was
    // not well-formed XML.
    bool unreadable;
    int row;     // 1-based; 0 for a file that could not be read
    int column;  // 1-based; 0 for a file that could not be read
    // TinyXML's description, or why the file could not be read.
    std::string description;
};

// Loads a file the way TinyXML's LoadFile does (CR LF and CR become LF, the
// text ends at the first NUL byte, then it is parsed with default encoding
// detection), never letting the parser read past that end. The file is
// opened as one that holds credentials (platform/OwnFile.h): not through a
// link, and only when it is a plain file of this user or root.
std::optional<LoadFailure> LoadFile(const std::string& path, TiXmlDocument& document);

}  // namespace tessel::configuration_xml
