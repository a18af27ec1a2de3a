#pragma once
// The window class that the application registers and both windows use, and
// the title that both windows bear.
#include "platform/win32.h"

inline constexpr LPCWSTR kWindowClassName = L"DarozAnimationUI";
inline constexpr LPCWSTR kWindowTitle = L"雪花动画";
