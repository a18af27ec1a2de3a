#pragma once
// The X resources a desktop's settings load into the root window (what
// xrdb -merge does), for end-to-end tests.
#include <string>
#include <vector>

namespace e2e {

// Merges `text` ("Name: value" lines) into the resources of the X server
// that `env` names (DISPLAY, and XAUTHORITY where it needs one), with xrdb.
void mergeXResources(const std::vector<std::string>& env, const std::string& text);

}  // namespace e2e
