// Starts the imaging library once for the whole test program, as the
// application does before it makes any window.
#include <gtest/gtest.h>

#include "platform/gdiplus.h"

namespace {

class ImagingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ImagingEnvironment);

}  // namespace
