#pragma once
// The maker's web site, which the first two panel icons open. The build fixes
// it (CMake cache variable TIVOREL_SITE_URL).
#include "platform/win32.h"

inline constexpr LPCWSTR kSiteUrl = L"" TIVOREL_SITE_URL;
