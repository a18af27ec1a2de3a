#pragma once
// The maker's web site, which the first two panel icons open. The build fixes
// it (CMake cache variable TIVOREL_SITE_URL, checked when configuring).
#include "platform/win32.h"
#include "tivorel_site_url.h"

inline constexpr LPCWSTR kSiteUrl = L"" TIVOREL_SITE_URL;
