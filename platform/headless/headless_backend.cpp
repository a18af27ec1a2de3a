// The backend interface over the virtual desktop.
#include <cairo.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/changed_places.h"
#include "imaging/placed_picture.h"
#include "core/window_table.h"
#include "headless/headless_desktop.h"

namespace platform::headless {

namespace {

// The pictures laid in order over transparent black into the image last
// shown, as a backend that paints them into its own image does: a
// screen-sized image made anew each tick would leave the allocator holding
// two or three.
void showPictures(Image& image, int width, int height, const std::vector<PlacedPicture>& pictures) {
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                                                  CAIRO_FORMAT_ARGB32, width, height, width * 4);
    for (const PlacedPicture& p : pictures)
        if (p.source->drawOn(target, p.rect.left, p.rect.top) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("no memory for a picture's pixels");
    cairo_surface_destroy(target);
}

}  // namespace

class HeadlessBackend final : public Backend {
public:
    OpenResult open(std::string&) override { return OpenResult::opened; }
    // The desktop keeps its state after the program ends, for inspection.
    void close() override {}

    SIZE screenSize() override { return desktop().m_screen; }
    RECT workArea() override { return desktop().m_workArea; }
    double scale() override { return desktop().m_scale; }

    bool createWindow(WindowRecord& w, const WindowRecord*) override {
        Desktop& d = desktop();
        if (d.m_windowsBeforeFailure >= 0 && d.m_windowsBeforeFailure-- == 0) return false;
        w.backend = std::make_unique<HeadlessWindow>();
        return true;
    }

    void destroyWindow(WindowRecord& w) override {
        if (desktop().m_grab == w.hwnd) desktop().m_grab = nullptr;
    }

    // The record's rect is the window's place; nothing else to move.
    void moveWindow(WindowRecord&) override {}

    // Copies only what was drawn now or last time: everywhere else both
    // surfaces are transparent. A surface handed on as pictures is drawn
    // from them instead, as a desktop that keeps them would.
    void present(WindowRecord& w, const SurfaceView& surface, const DrawnArea& drawn) override {
        HeadlessWindow& part = *HeadlessWindow::of(&w);
        Image& shown = part.surface;
        if (drawn.onlyPictures) {
            showPictures(shown, surface.width, surface.height, drawn.pictures);
            part.drawn = drawn.areas();
            part.asPictures = true;
            part.mapped = true;
            ++part.presents;
            return;
        }
        const auto copy = [&](const RECT& r) {
            for (LONG y = r.top; y < r.bottom; ++y)
                std::copy(surface.row(y) + r.left, surface.row(y) + r.right,
                          shown.pixels.begin() + std::ptrdiff_t(y) * shown.width + r.left);
        };
        if (shown.width != surface.width || shown.height != surface.height) {
            shown.width = surface.width;
            shown.height = surface.height;
            shown.pixels.resize(static_cast<std::size_t>(surface.width) * surface.height);
            copy({0, 0, surface.width, surface.height});
        } else {
            for (const RECT& r : changedPlaces(part.drawn, drawn, surface.width, surface.height)) copy(r);
        }
        part.drawn = drawn.areas();
        part.asPictures = drawn.onlyPictures;
        part.mapped = true;
        ++part.presents;
    }

    bool showsPictures(const WindowRecord&) override { return desktop().takesPictures(); }
    bool unseen(WindowRecord& w) override { return desktop().unseen(w.hwnd); }

    void hideWindow(WindowRecord& w) override { HeadlessWindow::of(&w)->mapped = false; }

    // Tests read the title from the record.
    void setTitle(WindowRecord&) override {}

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
    bool beginSystemMove(WindowRecord&, POINT) override { return false; }

    bool openUrl(const std::string& url) override {
        desktop().m_urls.push_back(url);
        return true;
    }

private:
    static Desktop& desktop() { return Desktop::instance(); }
};

}  // namespace platform::headless

platform::Backend::OpenResult platform::openDesktop(std::string& message) { return backend().open(message); }

platform::Backend& platform::backend() {
    static platform::headless::HeadlessBackend backend;
    return backend;
}
