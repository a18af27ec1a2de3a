#pragma once
// A headless Wayland compositor for end-to-end tests, run as the
// unprivileged user kUser (compositors refuse root) with its own runtime
// directory. The pointer is a device of the compositor's own seat, moved
// and pressed through its normal input path, as a user's mouse is.
//
// The compositor may run from another Debian's root (see
// scripts/trixie-root), which shares /tmp with ours: every other program of
// the session runs here, and reaches it through the runtime directory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"
#include "process.h"

namespace e2e {

class Compositor {
public:
    static constexpr const char* kUser = "tivorel-e2e";

    virtual ~Compositor();

    // What a native Wayland client needs in its environment to reach it.
    virtual std::vector<std::string> waylandEnv() const;
    // The output's size in logical pixels, in which the pointer moves; its
    // scale, device pixels per logical pixel.
    int width() const { return m_width; }
    // The process group that the compositor and its session's programs run in.
    pid_t processGroup() const { return m_compositor ? m_compositor->pid() : -1; }
    int height() const { return m_height; }
    double scale() const { return m_scale; }

    void pointerTo(int x, int y);
    // The left button; the right one where `right`.
    void button(bool pressed, bool right = false);
    // The output has a new logical size (a new mode or scale): the
    // pointer's places are in its logical pixels.
    void outputResized(int width, int height, double scale);

    // 0xRRGGBB pixels of `rect` in the output's device pixels, row by row;
    // empty when this compositor cannot take screenshots.
    virtual bool takesScreenshots() const = 0;
    virtual std::vector<std::uint32_t> grab(Rect rect) const = 0;

protected:
    // `root`: the compositor's root directory, "" for ours. `width` x
    // `height`: the output's logical size.
    Compositor(const std::string& name, int width, int height, const std::string& root, double scale = 1);
    // The compositor's command line, in its root, as kUser and in a process
    // group of its own, which ends with the compositor.
    std::vector<std::string> compositorCommand(std::vector<std::string> argv) const;
    // Gives the compositor's seat the pointer, through `helper` (which takes
    // the FIFO, the width and the height after its own arguments).
    void startPointer(std::vector<std::string> helper = {TIVOREL_VIRTUAL_POINTER});
    // Runs a program of the session to its end; throws when it fails. Returns its output.
    std::string run(const std::vector<std::string>& argv) const;
    // argv, run as kUser when we are root.
    std::vector<std::string> asUser(std::vector<std::string> argv) const;
    // Makes a file or directory the compositor's user's.
    void giveToUser(const std::string& path) const;

    std::string m_root;        // "" or the root the compositor runs in
    std::string m_dir;         // configuration, logs and screenshots
    std::string m_runtimeDir;  // XDG_RUNTIME_DIR, owned by the compositor's user
    int m_width;
    int m_height;
    double m_scale;
    std::unique_ptr<Process> m_compositor;

private:
    void command(const std::string& line);

    std::unique_ptr<Process> m_pointer;
    int m_commands = -1;  // the pointer's FIFO
    int m_done = 0;       // commands it has carried out
};

// A file's text; "" when it is not there.
std::string readFile(const std::string& path);
// 0xRRGGBB pixels of a binary PPM of `rect`'s size; empty if it is not one.
std::vector<std::uint32_t> readPpm(const std::string& path, Rect rect);
// `rect` of `pixels`, rows of `width`; empty unless it lies within them.
std::vector<std::uint32_t> cut(const std::vector<std::uint32_t>& pixels, int width, Rect rect);

}  // namespace e2e
