#pragma once

// The ODBC API headers. Windows' headers use the platform's base types
// without including them, so windows.h comes first there.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
