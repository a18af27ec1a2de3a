#pragma once
// Wide strings of the program to the UTF-8 that desktops speak.
#include <string>

namespace platform {

std::string toUtf8(const wchar_t* text);
// ASCII case-insensitive comparison, as names of classes and resources compare.
bool equalsIgnoringCase(const wchar_t* a, const wchar_t* b);

}  // namespace platform
