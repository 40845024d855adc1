#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessel::platform {

// A temporary file of a save that is this old cannot belong to a save still
// running; a save writes a few kilobytes.
constexpr std::chrono::minutes kStaleTemporaryFileAge{10};

// The process id in the name of a temporary file of `targetName`, which is
// "<targetName>.<process id>.<n>.tmp"; nothing when `name` is not one.
inline std::optional<std::uint32_t> TemporaryFileOwner(const std::string& name, const std::string& targetName)
{
    const std::string suffix = ".tmp";
    if (name.size() <= targetName.size() + suffix.size() || name.compare(0, targetName.size(), targetName) != 0 ||
        name[targetName.size()] != '.' || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::string middle = name.substr(targetName.size() + 1, name.size() - targetName.size() - 1 - suffix.size());
    const std::size_t dot = middle.find('.');
    const auto allDigits = [](const std::string& text) {
        return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dot == std::string::npos || !allDigits(middle.substr(0, dot)) || !allDigits(middle.substr(dot + 1))) {
        return std::nullopt;
    }
    std::uint64_t owner = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        owner = owner * 10 + static_cast<std::uint64_t>(middle[i] - '0');
    }
    if (owner > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(owner);
}

}  // namespace tessel::platform
