#pragma once
// Pictures checked against PNG files in tests/integration/reference/, with a
// small tolerance per channel for differences in rounding. Run the tests with
// TIVOREL_UPDATE_REFERENCES=1 in the environment to write the files afresh.
//
// When a picture does not match, NAME-out.png (what was shown) and, for
// pictures of the same size, NAME-diff.png (the differing pixels in red over
// a faint copy of the reference) are written to tests/output in the build
// tree, and the failure names both files.
#include <gtest/gtest.h>

#include <string>

#include "headless/headless_desktop.h"

::testing::AssertionResult MatchesReference(const platform::headless::Image& image, const std::string& name);
// The same comparison between two pictures.
::testing::AssertionResult SameImage(const platform::headless::Image& image, const platform::headless::Image& expected);

// A PNG file as premultiplied ARGB32 pixels (empty when it cannot be read).
platform::headless::Image ReadPng(const std::string& path);
