#pragma once

// The one way the Windows platform files include the Win32 headers: without
// the rarely used parts and without the min and max macros, which would
// break std::min and std::numeric_limits<...>::max.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

// <windows.h> maps CreateDirectory to CreateDirectoryW, which would rename
// tessel::platform::CreateDirectory in every file that sees both headers.
#ifdef CreateDirectory
#undef CreateDirectory
#endif
