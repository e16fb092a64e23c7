// SPDX-License-Identifier: GPL-3.0-or-later
#include "Displays.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace kavrel {

// Connecting with no display name makes libxcb take the one DISPLAY names; the connection is
// dropped at once, whether or not it failed.
bool XDisplayAnswers() {
    // Never null: a connection that failed is an object in an error state.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool WaylandDisplayAnswers() {
    // A socket handed over by whoever started the program.
    if (std::getenv("WAYLAND_SOCKET") != nullptr) {
        return true;
    }
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // A set but empty WAYLAND_DISPLAY counts as unset, so the socket tried is still wayland-0.
    std::string path = display != nullptr && *display != '\0' ? display : "wayland-0";
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') {
            return false;
        }
        // A relative name is joined to the runtime folder, e.g. wayland-1 in /run/user/1000
        // becomes /run/user/1000/wayland-1.
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, so a path shorter than sun_path keeps its terminating NUL; one that
    // would fill it is refused.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers =
        socket >= 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The probe socket is closed whether the connect succeeded or not.
    if (socket >= 0) {
        ::close(socket);
    }
    return answers;
}

}  // namespace kavrel
