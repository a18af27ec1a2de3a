#include "x11/snow_extension_watch.h"

#include <gio/gio.h>

#include <cstdio>

namespace platform::x11 {

SnowExtensionWatch::~SnowExtensionWatch() {
    if (m_watch) g_bus_unwatch_name(m_watch);
    if (m_bus) g_object_unref(m_bus);
    if (m_context) {
        g_main_context_release(m_context);
        g_main_context_unref(m_context);
    }
}

// The watch's callbacks run in a context of our own, so that nothing of the
// program's waits for a main loop: the event loop iterates it.
bool SnowExtensionWatch::start(const char* address) {
    if (m_context) return true;
    if (m_failed) return false;  // said once
    GError* error = nullptr;
    GDBusConnection* bus = nullptr;
    if (*address)
        bus = g_dbus_connection_new_for_address_sync(
            address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    else
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "tivorel: no session bus to ask whether GNOME's extension %s runs: %s\n", kUuid,
                     error->message);
        g_error_free(error);
        m_failed = true;
        return false;
    }
    // A bus that goes ends the session, not the program: the snow just goes.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    m_bus = bus;
    m_context = g_main_context_new();
    g_main_context_acquire(m_context);
    g_main_context_push_thread_default(m_context);
    m_watch = g_bus_watch_name_on_connection(m_bus, kBusName, G_BUS_NAME_WATCHER_FLAGS_NONE, appeared, vanished,
                                             this, nullptr);
    g_main_context_pop_thread_default(m_context);
    // The first answer says whether the name has an owner now: taken before
    // the snow is first shown, so that it never shows unwatched. A bus that
    // drops us says so at once, with "vanished".
    while (!m_known) g_main_context_iteration(m_context, TRUE);
    return true;
}

void SnowExtensionWatch::appeared(GDBusConnection*, const char*, const char*, void* self) {
    auto* watch = static_cast<SnowExtensionWatch*>(self);
    watch->m_active = watch->m_known = true;
}

void SnowExtensionWatch::vanished(GDBusConnection*, const char*, void* self) {
    auto* watch = static_cast<SnowExtensionWatch*>(self);
    watch->m_active = false;
    watch->m_known = true;
}

void SnowExtensionWatch::addPollFds(std::vector<pollfd>& fds, int& timeout) {
    m_fds.clear();
    if (!m_context) return;
    if (g_main_context_prepare(m_context, &m_priority)) timeout = 0;
    gint wait = -1;
    gint count;
    while ((count = g_main_context_query(m_context, m_priority, &wait, m_fds.data(), static_cast<gint>(m_fds.size()))) >
           static_cast<gint>(m_fds.size()))
        m_fds.resize(count);
    m_fds.resize(count);
    for (const GPollFD& f : m_fds) fds.push_back({f.fd, static_cast<short>(f.events), 0});
    if (wait == 0) timeout = 0;
}

bool SnowExtensionWatch::dispatch(const pollfd* fds, std::size_t count) {
    if (!m_context || count != m_fds.size()) return false;
    for (std::size_t i = 0; i < count; ++i) m_fds[i].revents = static_cast<gushort>(fds[i].revents);
    const bool was = m_active;
    if (g_main_context_check(m_context, m_priority, m_fds.data(), static_cast<gint>(count)))
        g_main_context_dispatch(m_context);
    return m_active != was;
}

}  // namespace platform::x11
