// The backend interface over the virtual desktop.
#include <cairo.h>

#include <stdexcept>
#include <string>

#include "core/backend.h"
#include "core/tooltip_picture.h"
#include "headless/headless_desktop.h"

namespace platform::headless {

class HeadlessBackend final : public Backend {
public:
    bool open(std::string&) override { return true; }
    // The desktop keeps its state after the program ends, for inspection.
    void close() override {}

    SIZE screenSize() override { return desktop().m_screen; }
    RECT workArea() override { return desktop().m_workArea; }

    bool createWindow(const WindowDesc& desc) override {
        Desktop& d = desktop();
        if (d.m_windowsBeforeFailure >= 0 && d.m_windowsBeforeFailure-- == 0) return false;
        auto w = std::make_unique<Desktop::Window>();
        w->hwnd = desc.hwnd;
        w->owner = desc.owner;
        w->x = desc.x;
        w->y = desc.y;
        w->topmost = desc.topmost;
        w->clickThrough = desc.clickThrough;
        w->tooltip = desc.tooltip;
        w->order = d.m_order++;
        d.m_windows.push_back(std::move(w));
        return true;
    }

    void destroyWindow(HWND hwnd) override {
        Desktop& d = desktop();
        if (d.m_grab == hwnd) d.m_grab = nullptr;
        std::erase_if(d.m_windows, [hwnd](const auto& w) { return w->hwnd == hwnd; });
    }

    void moveWindow(HWND hwnd, int x, int y) override {
        if (Desktop::Window* w = desktop().find(hwnd)) {
            w->x = x;
            w->y = y;
        }
    }

    void present(HWND hwnd, const SurfaceView& surface) override {
        Desktop::Window* w = desktop().find(hwnd);
        if (w == nullptr) return;
        w->surface.width = surface.width;
        w->surface.height = surface.height;
        w->surface.pixels.resize(static_cast<std::size_t>(surface.width) * surface.height);
        for (int y = 0; y < surface.height; ++y)
            std::copy_n(surface.row(y), surface.width, w->surface.pixels.begin() + std::ptrdiff_t(y) * surface.width);
        w->mapped = true;
        ++w->presents;
    }

    std::uint64_t now() override { return desktop().m_now; }

    // Jumps the clock to the deadline or the next step, whichever comes
    // first, and runs that step.
    void waitEvents(std::uint64_t deadline) override {
        Desktop& d = desktop();
        if (d.runDueStep()) return;
        std::uint64_t next = deadline;
        for (const auto& step : d.m_steps) next = std::min(next, step.time);
        if (next == kNoDeadline)
            throw std::runtime_error(
                "headless desktop: the program waits, but no timer and no scripted step is left to wake it");
        if (next <= d.m_now) return;
        if (next > d.m_timeLimit)
            throw std::runtime_error("headless desktop: the run went past its time limit of " +
                                     std::to_string(d.m_timeLimit) + " ms of virtual time");
        d.m_now = next;
        d.runDueStep();
    }

    // There is no window manager: the core follows the pointer itself.
    bool beginSystemMove(HWND, POINT) override { return false; }

    void showTooltip(HWND tip, const std::string& text, POINT at) override {
        Desktop::Window* w = desktop().find(tip);
        if (w == nullptr) return;
        w->text = text;
        cairo_surface_t* picture = drawTooltip(text);
        const int width = cairo_image_surface_get_width(picture);
        const int height = cairo_image_surface_get_height(picture);
        const POINT place = placeTooltip(at, SIZE{width, height}, desktop().m_screen);
        moveWindow(tip, place.x, place.y);
        present(tip, SurfaceView{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture)),
                                 cairo_image_surface_get_stride(picture), width, height});
        cairo_surface_destroy(picture);
    }

    void hideTooltip(HWND tip) override {
        if (Desktop::Window* w = desktop().find(tip)) w->mapped = false;
    }

    void openUrl(const std::string& url) override { desktop().m_urls.push_back(url); }

private:
    static Desktop& desktop() { return Desktop::instance(); }
};

}  // namespace platform::headless

platform::Backend& platform::backend() {
    static platform::headless::HeadlessBackend backend;
    return backend;
}
