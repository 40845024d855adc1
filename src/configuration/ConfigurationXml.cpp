/*
 * Writes and reads the XML form of the configuration record with TinyXML. Each writer creates an
 * element through a helper that gives the new node to its parent and returns a reference for
 * setting attributes. List entries become child elements whose attributes hold the entry's fields,
 * and commented samples under _example names can stand in for empty lists. The readers walk
 * sibling elements and turn missing attributes into empty text. LoadFile reads the whole file
 * itself, turns line ends into LF, cuts the text at the first NUL and pads it before handing it to
 * TinyXML's parser.
 */
#include "configuration/ConfigurationXml.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/OwnFile.h"

namespace tessel::configuration_xml {

namespace {

// TinyXML owns the nodes linked into a tree; ownership passes over here.
template <typename Node>
Node& Adopt(TiXmlNode& parent, std::unique_ptr<Node> child) {
    // The reference is taken before release(), which leaves the unique_ptr empty. After linking,
    // the parent owns the node, and the reference stays usable while the node is in the tree.
    Node& node = *child;
    parent.LinkEndChild(child.release());
    return node;
}

TiXmlElement& AppendElement(TiXmlNode& parent, const char* name) {
    return Adopt(parent, std::make_unique<TiXmlElement>(name));
}

void AppendComment(TiXmlNode& parent, const char* text) {
    auto comment = std::make_unique<TiXmlComment>();
    // TinyXML prints the value between the comment markers as it is, so the sample texts carry
    // their own leading and trailing blanks.
    comment->SetValue(text);
    Adopt(parent, std::move(comment));
}

void AppendAGPath(TiXmlElement& parent, const AGPathEntry& path) {
    TiXmlElement& element = AppendElement(parent, "agpath");
    element.SetAttribute("Name", path.Name);
    element.SetAttribute("StartTimeField", path.StartTimeField);
    element.SetAttribute("StopTimeField", path.StopTimeField);
}

void AppendDiscreteTag(TiXmlElement& parent, const DiscreteTagEntry& tag) {
    TiXmlElement& element = AppendElement(parent, "discretetag");
    // Name is written before AGPath, unlike the struct's member order; the readers look attributes
    // up by name, so this order only shapes the file.
    element.SetAttribute("Name", tag.Name);
    element.SetAttribute("AGPath", tag.AGPath);
    element.SetAttribute("GroupByReplicateID", tag.GroupByReplicateID);
}

TiXmlElement& AppendAggregatedBatchNode(TiXmlElement& settings, const char* elementName,
                                        const AggregatedBatchNodeEntry& node) {
    // Used with both the real and the _example element name, so a sample node has the same shape
    // as a configured one.
    TiXmlElement& element = AppendElement(settings, elementName);
    element.SetAttribute("Name", node.Name);
    for (const AGPathEntry& path : node.AGPaths) {
        AppendAGPath(element, path);
    }
    return element;
}

std::string AttributeText(const TiXmlElement& element, const char* name) {
    // TinyXML gives null for a missing attribute, and a std::string cannot be built from null, so
    // that case becomes empty text.
    const char* value = element.Attribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

template <typename Read>
void ForEachListElement(const TiXmlElement& parent, const char* firstName, Read read) {
    // The name only picks the first element; NextSiblingElement() without a name then passes over
    // comments but stops at every element. For <agpaths><agpath/><!-- c --><other/></agpaths>,
    // read is called twice.
    for (const TiXmlElement* element = parent.FirstChildElement(firstName); element != nullptr;
         element = element->NextSiblingElement()) {
        read(*element);
    }
}

AGPathEntry ReadAGPath(const TiXmlElement& element) {
    return AGPathEntry{AttributeText(element, "Name"), AttributeText(element, "StartTimeField"),
                       AttributeText(element, "StopTimeField")};
}

}  // namespace

void AppendSetting(TiXmlElement& settings, const char* key, const std::string& value) {
    // Each setting is its own element, with key and value as attributes, added after whatever
    // settings already holds.
    TiXmlElement& element = AppendElement(settings, "setting");
    element.SetAttribute("key", key);
    element.SetAttribute("value", value);
}

void AppendAGPaths(TiXmlElement& settings, const std::vector<AGPathEntry>& paths) {
    // The wrapper element is written even for an empty vector, so an empty list still leaves an
    // empty agpaths element in the file.
    TiXmlElement& element = AppendElement(settings, "agpaths");
    for (const AGPathEntry& path : paths) {
        AppendAGPath(element, path);
    }
}

void AppendDiscreteTags(TiXmlElement& settings, const std::vector<DiscreteTagEntry>& tags) {
    TiXmlElement& element = AppendElement(settings, "discretetags");
    for (const DiscreteTagEntry& tag : tags) {
        AppendDiscreteTag(element, tag);
    }
}

void AppendAggregatedBatchNodes(TiXmlElement& settings, const std::vector<AggregatedBatchNodeEntry>& nodes) {
    // Unlike the other lists, the nodes get no wrapper element: each goes straight under settings,
    // and an empty vector writes nothing.
    for (const AggregatedBatchNodeEntry& node : nodes) {
        AppendAggregatedBatchNode(settings, "AggregatedBatchNode", node);
    }
}

void AppendAGPathsSample(TiXmlElement& settings) {
    TiXmlElement& element = AppendElement(settings, "agpaths_example");
    // Each doubled backslash in the literal is one backslash, so the file shows
    // Imports:\Kovane\Name.
    AppendAGPath(element, AGPathEntry{"Imports:\\Kovane\\Name", "StartTime", "StopTime"});
    AppendComment(element,
                  " This is a sample AG Path, showing the Name, StartTimeField and StopTimeField for the AG path. "
                  "There has to be one entry/row for each AG path. ");
    AppendComment(element,
                  " Remove the '_example' part from the two nodes containing 'agpaths_example' for the configured "
                  "AG paths to take affect, look in the administrator's guide (share/doc/verdanta-tessel/"
                  "administrator-guide.md where the adapter is installed, docs/administrator-guide.md in its "
                  "sources) for further details. ");
}

void AppendDiscreteTagsSample(TiXmlElement& settings) {
    TiXmlElement& element = AppendElement(settings, "discretetags_example");
    AppendDiscreteTag(element, DiscreteTagEntry{"Imports:\\Kovane\\Test", "pH", "1"});
    AppendComment(element,
                  " This is a sample Discrete Tag, showing the Name, AG Path and Group By Replicate ID for the tag. "
                  "There has to be one entry/row for each tag. ");
    AppendComment(element,
                  " Remove the '_example' part from the two nodes containing 'discretetags_example' for the "
                  "configured discrete tags to take affect, look in the administrator's guide (share/doc/"
                  "verdanta-tessel/administrator-guide.md where the adapter is installed, docs/"
                  "administrator-guide.md in its sources) for further details. ");
}

void AppendAggregatedBatchNodeSample(TiXmlElement& settings) {
    // Two paths, so the sample shows one node gathering several AG paths.
    const AggregatedBatchNodeEntry sample{"MyAggregatedNode",
                                          {{"Imports:\\Kovane\\Unit1", "StartTime_1", "StopTime_1"},
                                           {"Imports:\\Kovane\\Unit2", "StartTime_2", "StopTime_2"}}};
    TiXmlElement& element = AppendAggregatedBatchNode(settings, "AggregatedBatchNode_example", sample);
    // The comments are linked after the node's agpath children, so they are printed below the
    // sample paths.
    AppendComment(element,
                  " This is a sample Aggregated Batch Node, showing the Name, AG paths with StartTimeField and "
                  "StopTimeField that should be aggregated in this node. There has to be one entry/row for each "
                  "AG path. ");
    AppendComment(element,
                  " Remove the '_example' part from the two nodes containing 'AggregatedBatchNode_example' for the "
                  "configured Aggregated Batch Node to take affect, look in the administrator's guide (share/doc/"
                  "verdanta-tessel/administrator-guide.md where the adapter is installed, docs/"
                  "administrator-guide.md in its sources) for further details. ");
}

std::vector<AGPathEntry> ReadAGPathList(const TiXmlElement& parent) {
    std::vector<AGPathEntry> paths;
    // Entries are pushed in document order, and the writers walk vectors in order, so a load
    // followed by a save keeps the list order.
    ForEachListElement(parent, "agpath", [&](const TiXmlElement& element) { paths.push_back(ReadAGPath(element)); });
    return paths;
}

std::vector<DiscreteTagEntry> ReadDiscreteTagList(const TiXmlElement& parent) {
    std::vector<DiscreteTagEntry> tags;
    ForEachListElement(parent, "discretetag", [&](const TiXmlElement& element) {
        tags.push_back(DiscreteTagEntry{AttributeText(element, "AGPath"), AttributeText(element, "Name"),
                                        AttributeText(element, "GroupByReplicateID")});
    });
    return tags;
}

std::vector<AggregatedBatchNodeEntry> ReadAggregatedBatchNodeList(const TiXmlElement& settings) {
    std::vector<AggregatedBatchNodeEntry> nodes;
    ForEachListElement(settings, "AggregatedBatchNode", [&](const TiXmlElement& element) {
        // A node's paths are read from the node element itself, starting at its first agpath
        // child.
        nodes.push_back(AggregatedBatchNodeEntry{AttributeText(element, "Name"), ReadAGPathList(element)});
    });
    return nodes;
}

std::optional<LoadFailure> LoadFile(const std::string& path, TiXmlDocument& document) {
    std::string reason;
    const platform::UniqueStream file = platform::OpenOwnFileForReading(path, reason);
    if (!file) {
        // A failed open counts as unreadable, with positions 0 and the reason given by
        // OpenOwnFileForReading.
        return LoadFailure{true, 0, 0, reason};
    }
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    // The whole file is read into memory first. A short read ends the loop both at end of file and
    // on an error, so ferror tells the two apart afterwards.
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, count);
    }
    if (std::ferror(file.get()) != 0) {
        return LoadFailure{true, 0, 0, std::strerror(errno)};
    }

    // The parser reads up to a NUL byte but steps over the continuation
    // bytes that a UTF-8 lead byte announces without looking at them, so a
    // sequence cut short by a NUL would carry it past that NUL: into the rest
    // of the file, or past the end of the buffer. The text therefore ends at
    // the first NUL, as in TinyXML's own loader, and is followed by NULs
    // enough for the longest sequence wherever it is cut.
    constexpr std::size_t kLongestUtf8Sequence = 4;
    std::string parserText;
    parserText.reserve(text.size() + kLongestUtf8Sequence);
    // The copy stops at the first NUL. For example, the bytes a CR LF b NUL c give a LF b, and a
    // lone CR, as in a CR b, also becomes LF.
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        if (text[i] == '\r') {
            parserText += '\n';
            // The bound test keeps a CR at the very end of the text from reading past it.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            parserText += text[i];
        }
    }
    // With the terminator of c_str(), the last byte of the text is followed
    // by kLongestUtf8Sequence NULs.
    parserText.append(kLongestUtf8Sequence - 1, '\0');

    // parserText lives until the function returns, so the NUL padding stays in place for the whole
    // parse.
    document.Parse(parserText.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) {
        // TinyXML keeps 0-based positions and reports them 1-based.
        return LoadFailure{false, document.ErrorRow(), document.ErrorCol(), document.ErrorDesc()};
    }
    // No failure: the document now holds the parsed tree.
    return std::nullopt;
}

}  // namespace tessel::configuration_xml
