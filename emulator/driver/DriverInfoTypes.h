// SQLGetInfo types of this driver's own, beyond the standard ones.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace verdanta_emulator {

// SQLUINTEGER: the connection handles alive in the driver's process,
// connected or not; a handle the application failed to free stays counted.
// The number lies outside every range the ODBC and X/Open headers use.
constexpr SQLUSMALLINT kInfoLiveConnections = 32336;

}  // namespace verdanta_emulator
