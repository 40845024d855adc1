// Base of every object handed out as an ODBC handle.
#pragma once

#include "Diagnostics.h"

namespace verdanta_emulator {

enum class HandleKind { Environment, Connection, Statement, Descriptor };

class HandleObject {
public:
    virtual ~HandleObject() = default;
    virtual HandleKind Kind() const noexcept = 0;
    Diagnostics& Diag() noexcept { return diagnostics_; }

private:
    Diagnostics diagnostics_;
};

}  // namespace verdanta_emulator
