// One connection of the host, opened through the exports and closed when
// the owner ends.
#pragma once

#include <string>

#include "TesselLibrary.h"

namespace scale_bench {

// Opens a connection through TesselLibrary::Open on construction and closes it on destruction when
// the handle is nonzero. The move constructor zeroes the source's handle so only one owner closes
// it, which lets a vector of them grow. Copying and assignment are deleted.
class HostConnection {
public:
    HostConnection(const TesselLibrary& library, const std::string& name)
        : library_(&library), connection_(library.Open(name))
    {
    }
    ~HostConnection()
    {
        if (connection_ != 0) {
            library_->Close(connection_);
        }
    }
    HostConnection(HostConnection&& other) noexcept : library_(other.library_), connection_(other.connection_)
    {
        other.connection_ = 0;
    }
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;
    HostConnection& operator=(HostConnection&&) = delete;

    tessel2_connection Handle() const { return connection_; }

private:
    const TesselLibrary* library_;
    tessel2_connection connection_;
};

}  // namespace scale_bench
