// The backend interface over the virtual desktop.
#include <pango/pangocairo.h>

#include <stdexcept>
#include <string>

#include "core/backend.h"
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
        Desktop& d = desktop();
        Desktop::Window* w = d.find(tip);
        if (w == nullptr) return;
        w->text = text;
        w->surface = renderTooltip(text);
        // Below and to the right of the pointer, kept on the screen.
        w->x = std::clamp<int>(at.x + 12, 0, std::max<int>(0, d.m_screen.cx - w->surface.width));
        w->y = at.y + 20 + w->surface.height <= d.m_screen.cy ? at.y + 20 : std::max<int>(0, at.y - 4 - w->surface.height);
        w->mapped = true;
        ++w->presents;
    }

    void hideTooltip(HWND tip) override {
        if (Desktop::Window* w = desktop().find(tip)) w->mapped = false;
    }

    void openUrl(const std::string& url) override { desktop().m_urls.push_back(url); }

private:
    static Desktop& desktop() { return Desktop::instance(); }

    // A pale box with a thin border and the text, as desktops draw tips.
    static Image renderTooltip(const std::string& text) {
        constexpr int kPadding = 4;
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string("Sans 9");
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, text.c_str(), -1);
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);

        Image image{textWidth + 2 * kPadding + 2, textHeight + 2 * kPadding + 2, {}};
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width, image.height,
            image.width * 4);
        cairo_t* out = cairo_create(surface);
        cairo_set_source_rgb(out, 0.25, 0.25, 0.25);
        cairo_paint(out);
        cairo_set_source_rgb(out, 1.0, 1.0, 0.88);
        cairo_rectangle(out, 1, 1, image.width - 2, image.height - 2);
        cairo_fill(out);
        cairo_set_source_rgb(out, 0.1, 0.1, 0.1);
        cairo_move_to(out, 1 + kPadding, 1 + kPadding);
        pango_cairo_update_layout(out, layout);
        pango_cairo_show_layout(out, layout);
        cairo_destroy(out);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);

        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
        return image;
    }
};

}  // namespace platform::headless

platform::Backend& platform::backend() {
    static platform::headless::HeadlessBackend backend;
    return backend;
}
