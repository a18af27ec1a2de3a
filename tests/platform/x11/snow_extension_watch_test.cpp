// The watch for GNOME's extension, on a session bus of the test's own: the
// extension is stood in for by a connection that owns its name.
#include "x11/snow_extension_watch.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

// Runs a dbus-daemon of its own as a child process for as long as the object lives, and takes its
// address from the first line the daemon prints. If the pipe cannot be made or the daemon never
// prints, address() stays empty, which the tests check before going on.
class SessionBus {
public:
    SessionBus() {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        // In the child, stdout becomes the pipe's write end, so --print-address=1 writes into the
        // pipe. If exec fails, _exit(127) leaves without running the parent's cleanup.
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            _exit(127);
        }
        // Only the child should hold the write end open; once the parent closes its copy, fgets
        // sees end of file if the child exits without printing, rather than waiting forever.
        close(out[1]);
        char line[512];
        FILE* read = fdopen(out[0], "r");
        if (read && std::fgets(line, sizeof line, read)) {
            m_address = line;
            // The printed line ends in a newline, which is no part of the address.
            if (!m_address.empty() && m_address.back() == '\n') m_address.pop_back();
        }
        if (read) std::fclose(read);
    }
    // SIGTERM, then waitpid so no zombie is left. AnExtensionWhoseBusGoesIsGone resets the bus to
    // make it go out from under the watch.
    ~SessionBus() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

// A client of the bus that takes or lets go of the extension's name.
class NameOwner {
public:
    // Connects as a client of a message bus, so the connection gets a name of its own and can then
    // ask for other names. If the connection fails, m_bus stays null.
    explicit NameOwner(const std::string& address) {
        m_bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    ~NameOwner() {
        if (m_bus) g_object_unref(m_bus);
    }
    // A blocking call to the bus itself: RequestName with flags 0, or ReleaseName. ASSERT_NE
    // leaves only this function on failure, so the test goes on to report what it sees next.
    void own(bool own) {
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            own ? "RequestName" : "ReleaseName",
            own ? g_variant_new("(su)", SnowExtensionWatch::kBusName, 0u) : g_variant_new("(s)", SnowExtensionWatch::kBusName),
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

private:
    GDBusConnection* m_bus = nullptr;
};

// As the event loop waits, each wait far longer than the news takes to
// come: whether the watch tells of a change within a second, which it does
// only when what it polls wakes the wait.
bool changes(SnowExtensionWatch& watch) {
    // The poll timeout starts at 3000 ms, longer than the one-second budget, so a change counts
    // only if an fd of the watch's wakes the poll; a dispatch that reports past the deadline
    // counts as not heard.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
        std::vector<pollfd> fds;
        int timeout = 3000;
        watch.addPollFds(fds, timeout);
        poll(fds.data(), fds.size(), timeout);
        if (watch.dispatch(fds.data(), fds.size())) return std::chrono::steady_clock::now() < until;
    }
    return false;
}

TEST(SnowExtensionWatch, KnowsAsItStartsWhetherTheExtensionRunsAndFollowsItComingAndGoing) {
    // Each order gets a fresh bus. The watch must know the name's state as it starts, then hear it
    // flip and flip back.
    for (const bool ownedFirst : {false, true}) {
        SCOPED_TRACE(ownedFirst ? "the extension ran first" : "the program ran first");
        SessionBus bus;
        ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
        NameOwner extension(bus.address());
        if (ownedFirst) extension.own(true);

        SnowExtensionWatch watch;
        ASSERT_TRUE(watch.start(bus.address().c_str()));
        EXPECT_EQ(watch.active(), ownedFirst) << "the answer at the start";

        // The opposite of the first state: taken if it was not owned, let go if it was.
        extension.own(!ownedFirst);
        ASSERT_TRUE(changes(watch)) << "the watch never heard of the change";
        EXPECT_EQ(watch.active(), !ownedFirst);
        extension.own(ownedFirst);
        ASSERT_TRUE(changes(watch));
        EXPECT_EQ(watch.active(), ownedFirst);
    }
}

TEST(SnowExtensionWatch, AnExtensionWhoseBusGoesIsGone) {
    auto bus = std::make_unique<SessionBus>();
    NameOwner extension(bus->address());
    extension.own(true);
    SnowExtensionWatch watch;
    ASSERT_TRUE(watch.start(bus->address().c_str()));
    ASSERT_TRUE(watch.active());
    // The bus's destructor kills the daemon, so the watch's connection closes while the name is
    // still owned.
    bus.reset();
    ASSERT_TRUE(changes(watch));
    EXPECT_FALSE(watch.active());
}

TEST(SnowExtensionWatch, WithoutABusItSaysWhyAndTheExtensionIsNotThere) {
    SnowExtensionWatch watch;
    // The first failed start must say why on stderr; a second failed start must say nothing more.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(watch.start("unix:path=/nonexistent/bus"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no session bus"), std::string::npos) << said;
    EXPECT_FALSE(watch.active());
    EXPECT_FALSE(watch.started());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(watch.start("unix:path=/nonexistent/bus"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said again";
}

}  // namespace
}  // namespace platform::x11
