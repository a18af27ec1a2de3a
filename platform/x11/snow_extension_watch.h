#pragma once
// Whether the GNOME Shell extension that keeps the snow from taking the
// pointer runs (gnome-shell-extension/): it owns kBusName on the session bus
// while it does, and takes the name only once it watches for the snow's
// window. Asked as the watch starts, with an answer before start() returns,
// then followed through the bus's news of the name's owner, which the event
// loop polls for beside the X connection.
#include <poll.h>

#include <cstddef>
#include <vector>

#include <gio/gio.h>

namespace platform::x11 {

class SnowExtensionWatch {
public:
    static constexpr const char* kBusName = "example.daroz.tivorel.SnowTakesNoClicks";
    static constexpr const char* kUuid = "tivorel-snow@daroz.example";

    SnowExtensionWatch() = default;
    SnowExtensionWatch(const SnowExtensionWatch&) = delete;
    SnowExtensionWatch& operator=(const SnowExtensionWatch&) = delete;
    ~SnowExtensionWatch();

    // Starts following the name on the session bus at `address` ("" for the
    // session's own); false, with the reason on stderr the first time,
    // without a bus.
    bool start(const char* address = "");
    bool started() const { return m_context != nullptr; }
    bool active() const { return m_active; }

    // Adds what to poll for the bus's news to `fds`, and lowers `timeout`
    // (ms, -1 for none) when news is already waiting.
    void addPollFds(std::vector<pollfd>& fds, int& timeout);
    // After the poll, with the entries addPollFds added: takes the news.
    // True when active() changed.
    bool dispatch(const pollfd* fds, std::size_t count);

private:
    static void appeared(GDBusConnection*, const char*, const char*, void* self);
    static void vanished(GDBusConnection*, const char*, void* self);

    GMainContext* m_context = nullptr;  // where the bus's news is dispatched, ours alone
    GDBusConnection* m_bus = nullptr;
    unsigned m_watch = 0;
    bool m_active = false;
    bool m_known = false;   // the bus has answered
    bool m_failed = false;  // there was no bus to ask
    int m_priority = 0;         // of the sources prepared, for the check after the poll
    std::vector<GPollFD> m_fds;  // what the context asked to poll, last time
};

}  // namespace platform::x11
