#pragma once

#include <cstdint>
#include <string>

namespace tessel {

class OffsetGroup;

// The tag as the host sees it: a name.
class TesselTag {
public:
    explicit TesselTag(std::string name) : name_(std::move(name)) {}
    virtual ~TesselTag() = default;

    TesselTag(const TesselTag&) = delete;
    TesselTag& operator=(const TesselTag&) = delete;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// What kind of values a tag holds, from the catalogue's DATA_TYPE text.
enum class TagDataType : std::uint32_t { String = 0, Double = 1, Date = 2 };

// "string", "double" and "date" exactly; any other text counts as numeric.
TagDataType TagDataTypeFromText(const std::string& text);

// One parameter of an AG path, owned by the offset group it was found in.
class Tag : public TesselTag {
public:
    Tag(OffsetGroup& group, std::string name, TagDataType dataType, std::string groupByReplicateId)
        : TesselTag(std::move(name)), group_(group), dataType_(dataType),
          groupByReplicateId_(std::move(groupByReplicateId))
    {
    }

    OffsetGroup& Group() const { return group_; }
    TagDataType DataType() const { return dataType_; }
    const std::string& GroupByReplicateId() const { return groupByReplicateId_; }

private:
    OffsetGroup& group_;
    TagDataType dataType_;
    std::string groupByReplicateId_;
};

}  // namespace tessel
