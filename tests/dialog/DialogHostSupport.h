#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/HostLibrary.h"
#include "support/TestFolder.h"

namespace tessel::testing {

// The adapter loaded as a host loads it, with the calls the dialog tests use.
class DialogHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = std::make_unique<HostLibrary>(); }
    static void TearDownTestSuite() { library_.reset(); }

    static const HostLibrary& Library() { return *library_; }

    std::string TextOf(tessel2_string handle) const
    {
        uint32_t size = 0;
        if (stringCopy(handle, nullptr, &size) == TESSEL2_OK) {
            return std::string();
        }
        std::string text(size, '\0');
        EXPECT_EQ(stringCopy(handle, text.data(), &size), TESSEL2_OK);
        return text;
    }

    std::filesystem::path ConfigPath(const std::string& name) const
    {
        return data_.Folder() / ("Verdanta_" + name + "Configuration.xml");
    }
    std::filesystem::path LogPath(const std::string& name) const
    {
        return data_.Folder() / ("Verdanta_" + name + "TesselLog.log");
    }

    // True when this process has mapped a GTK library.
    static bool HostMapsGtk() { return ReadFile("/proc/self/maps").find("libgtk-3") != std::string::npos; }

    TemporaryDataFolder data_;
    // GTK is held to X11, so that a desktop session around the test run
    // cannot lend the dialog a display.
    ScopedEnvironment backend_{"GDK_BACKEND", "x11"};
    ScopedEnvironment noAccessibilityBus_{"NO_AT_BRIDGE", "1"};

    decltype(&tessel2_updateConfiguration) updateConfiguration =
        TESSEL2_EXPORT(Library(), tessel2_updateConfiguration);
    decltype(&tessel2_stringCopy) stringCopy = TESSEL2_EXPORT(Library(), tessel2_stringCopy);
    decltype(&tessel2_stringFree) stringFree = TESSEL2_EXPORT(Library(), tessel2_stringFree);

private:
    static inline std::unique_ptr<HostLibrary> library_;
};

}  // namespace tessel::testing
