// The virtual desktop: windows as the program last showed them, a scripted
// pointer, a virtual clock and what the program asked of the desktop.
#include "headless/headless_desktop.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/input.h"
#include "core/reset.h"
#include "core/window_table.h"
#include "imaging/device_pixels.h"

namespace platform::headless {
namespace {

// Fills the whole snapshot before the backdrop is painted, so any place that neither the backdrop
// nor a window covers shows it.
constexpr std::uint32_t kBackdropGrey = 0xFF808080;

// Cairo draws straight into the image's own pixel vector, with no copy, so the surface must be
// destroyed before that vector grows, moves or goes away.
cairo_surface_t* wrap(const Image& image) {
    return cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32,
        image.width, image.height, image.width * 4);
}

// The window's top left corner on the screen's device pixels.
POINT deviceOrigin(const WindowRecord* w, double scale) {
    return {devicePlace(w->rect.left, scale), devicePlace(w->rect.top, scale)};
}

const Image& surfaceOfRecord(const WindowRecord* w) { return HeadlessWindow::of(w)->surface; }
bool mapped(const WindowRecord* w) { return HeadlessWindow::of(w)->mapped; }

}  // namespace

// Returns false whenever Cairo reports any failure while writing the file.
bool Image::writePng(const std::string& path) const {
    cairo_surface_t* surface = wrap(*this);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

Desktop::Desktop() = default;
Desktop::~Desktop() = default;

// A single desktop for the whole process, built on its first use.
Desktop& Desktop::instance() {
    static Desktop desktop;
    return desktop;
}

HeadlessWindow* HeadlessWindow::of(const WindowRecord* w) {
    return w != nullptr ? static_cast<HeadlessWindow*>(w->backend.get()) : nullptr;
}

void Desktop::reset(SIZE screen, RECT workArea) {
    // Windows left over from a run that failed half-way go with the old desktop.
    platform::resetCore();
    // These repeat the members' initial values, so a desktop after reset() starts from the same
    // state as a newly built one.
    m_screen = screen;
    m_workArea = workArea;
    m_scale = 1;
    m_backdrop = Image{};
    m_now = 0;
    m_timeLimit = 3600 * 1000;
    m_takesPictures = false;
    m_unseen.clear();
    m_steps.clear();
    m_pointer = POINT{0, 0};
    m_buttonDown = false;
    m_grab = nullptr;
    m_windowsBeforeFailure = -1;
    m_urls.clear();
}

void Desktop::setBackdrop(Image backdrop) { m_backdrop = std::move(backdrop); }

void Desktop::changeScreen(SIZE screen, RECT workArea) {
    m_screen = screen;
    m_workArea = workArea;
    platform::input::displayChanged();
}

void Desktop::changeScale(double scale) {
    m_scale = scale;
    platform::input::displayChanged();
}

// Each step gets a rising number, so runDueStep runs steps that share a time in the order they
// were registered.
void Desktop::at(std::uint64_t time, std::function<void()> fn) {
    m_steps.push_back(Step{time, m_order++, std::move(fn)});
}

// No step runs here; steps that became due run at the program's next wait.
void Desktop::advance(std::uint64_t ms) { m_now += ms; }

void Desktop::setUnseen(HWND hwnd, bool unseen) {
    if (unseen)
        m_unseen.insert(hwnd);
    else
        m_unseen.erase(hwnd);
}

// Runs at most one step per call. With steps at 50 (registered third), at 50 (registered first)
// and at 20, and the clock at 60, calls run them as 20, then 50 first, then 50 third.
bool Desktop::runDueStep() {
    auto due = std::min_element(m_steps.begin(), m_steps.end(), [](const Step& a, const Step& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    if (due == m_steps.end() || due->time > m_now) return false;
    // The step is taken out before it runs, so a step that registers new steps through at() cannot
    // invalidate this iterator and is never run twice.
    std::function<void()> fn = std::move(due->fn);
    m_steps.erase(due);
    fn();
    return true;
}

void Desktop::failNextClassRegistration() { platform::failNextClassRegistration(); }

// Unowned windows in creation order, topmost ones above the others; each
// owned window right above its owner; tooltips above everything.
std::vector<const WindowRecord*> Desktop::bottomToTop() const {
    const std::vector<WindowRecord*> windows = platform::allWindows();
    std::vector<const WindowRecord*> order;
    // The lambda receives itself because it cannot name itself, and recurses so that a chain where
    // A owns B and B owns C gives A, B, C.
    auto addWithOwned = [&](auto& self, const WindowRecord* w) -> void {
        order.push_back(w);
        for (const WindowRecord* other : windows)
            if (other->owner == w->hwnd && other->role != WindowRole::tooltip) self(self, other);
    };
    // Owned windows follow their owner whatever their own topmost flag says.
    for (bool topmost : {false, true})
        for (const WindowRecord* w : windows)
            if (w->owner == nullptr && w->role != WindowRole::tooltip && w->topmost == topmost)
                addWithOwned(addWithOwned, w);
    for (const WindowRecord* w : windows)
        if (w->role == WindowRole::tooltip) order.push_back(w);
    return order;
}

// Unlike bottomToTop, leaves out windows that are not mapped.
std::vector<HWND> Desktop::stacking() const {
    std::vector<HWND> out;
    for (const WindowRecord* w : bottomToTop())
        if (mapped(w)) out.push_back(w->hwnd);
    return out;
}

// The pixel looked at is the device pixel under the middle of the program
// pixel pointed at.
HWND Desktop::windowAt(POINT screen) const {
    // At scale 1.5, program x 10 looks at device x floor(10.5 × 1.5) = 15.
    const POINT device{static_cast<LONG>(std::floor((screen.x + 0.5) * m_scale)),
                       static_cast<LONG>(std::floor((screen.y + 0.5) * m_scale))};
    std::vector<const WindowRecord*> order = bottomToTop();
    // Walks from the top down, so the first window that holds the point wins.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const WindowRecord* w = *it;
        const Image& surface = surfaceOfRecord(w);
        const POINT at = deviceOrigin(w, m_scale);
        const POINT p{device.x - at.x, device.y - at.y};
        if (!mapped(w) || w->clickThrough || p.x < 0 || p.y < 0 || p.x >= surface.width || p.y >= surface.height)
            continue;
        // The top byte of a premultiplied ARGB32 pixel is its alpha, so any alpha above zero takes
        // the input.
        if ((surface.at(p.x, p.y) >> 24) != 0) return w->hwnd;
    }
    return nullptr;
}

// Returns a copy, or an empty image for an unknown handle.
Image Desktop::surfaceOf(HWND hwnd) const {
    const HeadlessWindow* w = HeadlessWindow::of(platform::findWindow(hwnd));
    return w != nullptr ? w->surface : Image{};
}

int Desktop::presentCount(HWND hwnd) const {
    const HeadlessWindow* w = HeadlessWindow::of(platform::findWindow(hwnd));
    return w != nullptr ? w->presents : 0;
}

// The first mapped tooltip in window table order; an empty, invisible info when there is none.
TooltipInfo Desktop::tooltip() const {
    for (const WindowRecord* w : platform::allWindows()) {
        if (w->role != WindowRole::tooltip || !mapped(w)) continue;
        return TooltipInfo{true, w->title, w->rect};
    }
    return TooltipInfo{};
}

Image Desktop::snapshot() const {
    Image shot{deviceSize(m_screen.cx, m_scale), deviceSize(m_screen.cy, m_scale), {}};
    shot.pixels.assign(static_cast<std::size_t>(shot.width) * shot.height, kBackdropGrey);
    cairo_surface_t* target = wrap(shot);
    cairo_t* cr = cairo_create(target);
    auto paint = [&](const Image& image, int x, int y) {
        // Skips the backdrop when none is set, and skips windows that have never been presented.
        if (image.width == 0 || image.height == 0) return;
        cairo_surface_t* source = wrap(image);
        cairo_set_source_surface(cr, source, x, y);
        cairo_paint(cr);
        cairo_surface_destroy(source);
    };
    paint(m_backdrop, 0, 0);
    for (const WindowRecord* w : bottomToTop())
        if (mapped(w)) paint(surfaceOfRecord(w), deviceOrigin(w, m_scale).x, deviceOrigin(w, m_scale).y);
    cairo_destroy(cr);
    // Flushes so Cairo's drawing reaches shot.pixels, and drops the surface before shot is
    // returned and its vector moves.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    return shot;
}

void Desktop::movePointer(int x, int y) {
    m_pointer = POINT{x, y};
    deliverPointer(0);
}

void Desktop::pressButton() {
    // A second press without a release is ignored, so the press and release reports always
    // alternate.
    if (m_buttonDown) return;
    m_buttonDown = true;
    deliverPointer(1);
}

void Desktop::releaseButton() {
    if (!m_buttonDown) return;
    m_buttonDown = false;
    deliverPointer(-1);
}

void Desktop::deliverPointer(int button) {
    // While the button is down the window pressed on keeps the pointer, as
    // a desktop's implicit grab does.
    HWND target = m_grab != nullptr ? m_grab : windowAt(m_pointer);
    if (button == 0) {
        platform::input::pointerMoved(target, m_pointer, m_now);
        return;
    }
    // The grab is set before the press is reported, so moves that the press handler causes already
    // go to the pressed window.
    if (button > 0) m_grab = target;
    platform::input::buttonChanged(target, button > 0, m_pointer, m_now);
    if (button < 0) {
        // Press on A, drag over B and release: A gets the release, then B gets a move, because the
        // pointer now lies over it.
        m_grab = nullptr;
        HWND under = windowAt(m_pointer);
        if (under != target) platform::input::pointerMoved(under, m_pointer, m_now);
    }
}

}  // namespace platform::headless
