// Arbitrary bytes as a configuration text, kept in memory: the text goes
// through the loader's own file reading (a memory file stands in for the file
// on disk, so no disk file and no log is touched per input), then its settings
// and lists are read as a connection reads them. Loading either succeeds or
// fails with a position; nothing crashes, hangs or reads out of bounds. What
// was read and is written back the way Save writes it reads back the same.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "FuzzSite.h"
#include "configuration/Configuration.h"
#include "configuration/ConfigurationXml.h"
#include "configuration/SettingNumber.h"

namespace {

namespace xml = tessel::configuration_xml;

// An anonymous file in memory, reached by a path as the loader wants.
class MemoryFile {
public:
    MemoryFile() : descriptor_(::memfd_create("tessel-fuzz-configuration", MFD_CLOEXEC))
    {
        if (descriptor_ < 0) {
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    }
    ~MemoryFile() { ::close(descriptor_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& Path() const { return path_; }

    void Fill(const std::uint8_t* data, std::size_t size)
    {
        Empty();
        std::size_t written = 0;
        while (written < size) {
            const ssize_t count = ::pwrite(descriptor_, data + written, size - written, static_cast<off_t>(written));
            if (count <= 0) {
                std::abort();
            }
            written += static_cast<std::size_t>(count);
        }
    }

    // Writes the document as Configuration::Save does, through a stream.
    void Save(const TiXmlDocument& document)
    {
        Empty();
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(::fdopen(::dup(descriptor_), "wb"), &std::fclose);
        if (!stream || !document.SaveFile(stream.get())) {
            std::abort();
        }
    }

private:
    // The stream of Save shares the descriptor's offset, so it goes back too.
    void Empty()
    {
        if (::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) != 0) {
            std::abort();
        }
    }

    int descriptor_;
    std::string path_;
};

// Whether the text is well-formed UTF-8. The parser steps over as many bytes
// as a lead byte announces without looking at them, so a malformed sequence
// followed by a character that the printer writes as a reference (a control
// character, say) cannot read back the same; only well-formed text is held to
// the round trip.
bool WellFormedUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// What a connection takes from one configuration text.
struct Record {
    std::map<std::string, std::string> settings;
    std::vector<tessel::AGPathEntry> agPaths;
    std::vector<tessel::DiscreteTagEntry> discreteTags;
    std::vector<tessel::AggregatedBatchNodeEntry> nodes;

    bool WellFormed() const
    {
        for (const auto& [key, value] : settings) {
            if (!WellFormedUtf8(key) || !WellFormedUtf8(value)) {
                return false;
            }
        }
        const auto pathsAre = [](const std::vector<tessel::AGPathEntry>& paths) {
            for (const auto& path : paths) {
                if (!WellFormedUtf8(path.Name) || !WellFormedUtf8(path.StartTimeField) ||
                    !WellFormedUtf8(path.StopTimeField)) {
                    return false;
                }
            }
            return true;
        };
        for (const auto& tag : discreteTags) {
            if (!WellFormedUtf8(tag.AGPath) || !WellFormedUtf8(tag.Name) || !WellFormedUtf8(tag.GroupByReplicateID)) {
                return false;
            }
        }
        for (const auto& node : nodes) {
            if (!WellFormedUtf8(node.Name) || !pathsAre(node.AGPaths)) {
                return false;
            }
        }
        return pathsAre(agPaths);
    }

    bool operator==(const Record& other) const
    {
        return settings == other.settings && agPaths == other.agPaths && discreteTags == other.discreteTags &&
               nodes == other.nodes;
    }
};

// The record read by the connection whose logger the settings reader uses;
// its threshold keeps every entry out of the log.
tessel::Configuration& Reader()
{
    static const auto configuration = [] {
        tessel::fuzzing::FuzzSite::Get();
        auto made = std::make_unique<tessel::Configuration>("FuzzMemory");
        made->ConnectionLog().SetThreshold(-1);
        return made;
    }();
    return *configuration;
}

// Reads the file the way Configuration's constructor does; false when it is
// refused.
bool Read(const std::string& path, Record& record)
{
    TiXmlDocument document;
    if (const auto failure = xml::LoadFile(path, document)) {
        if (failure->row < 0 || failure->column < 0 || failure->description.empty()) {
            std::abort();
        }
        return false;
    }
    const TiXmlElement* settings = document.FirstChildElement("settings");
    if (settings == nullptr) {
        return false;
    }
    record.settings = Reader().ReadSettings(settings);
    for (const char* number : {"LogFileSize", "LogLevel", "QueryTimeout"}) {
        const auto found = record.settings.find(number);
        if (found != record.settings.end()) {
            (void)tessel::AtoiValue(found->second);
        }
    }
    const auto credentials = record.settings.find("Credentials");
    if (credentials != record.settings.end()) {
        std::string user;
        std::string password;
        std::string check;
        Reader().DecryptCredentials(credentials->second, user, password, check);
    }
    if (const TiXmlElement* agPaths = settings->FirstChildElement("agpaths")) {
        record.agPaths = xml::ReadAGPathList(*agPaths);
    }
    if (const TiXmlElement* discreteTags = settings->FirstChildElement("discretetags")) {
        record.discreteTags = xml::ReadDiscreteTagList(*discreteTags);
    }
    record.nodes = xml::ReadAggregatedBatchNodeList(*settings);
    return true;
}

// The document Save would write for the record: settings in key order, then
// each list that has entries.
TiXmlDocument Written(const Record& record)
{
    TiXmlDocument document;
    document.LinkEndChild(std::make_unique<TiXmlDeclaration>("1.0", "", "").release());
    auto settingsOwner = std::make_unique<TiXmlElement>("settings");
    TiXmlElement& settings = *settingsOwner;
    document.LinkEndChild(settingsOwner.release());
    for (const auto& [key, value] : record.settings) {
        xml::AppendSetting(settings, key.c_str(), value);
    }
    if (!record.agPaths.empty()) {
        xml::AppendAGPaths(settings, record.agPaths);
    }
    if (!record.discreteTags.empty()) {
        xml::AppendDiscreteTags(settings, record.discreteTags);
    }
    if (!record.nodes.empty()) {
        xml::AppendAggregatedBatchNodes(settings, record.nodes);
    }
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    file.Fill(data, size);
    Record record;
    if (!Read(file.Path(), record) || !record.WellFormed()) {
        return 0;
    }
    const TiXmlDocument written = Written(record);
    file.Save(written);
    Record again;
    if (!Read(file.Path(), again) || !(again == record)) {
        // The text that read back differently, for the finding's report.
        TiXmlPrinter printer;
        written.Accept(&printer);
        std::fprintf(stderr, "Written and read back differently:\n%s\n", printer.CStr());
        std::abort();
    }
    return 0;
}
