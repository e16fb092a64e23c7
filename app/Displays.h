// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavrel {

// Whether the display the environment names takes a connection from this program, as Qt's
// platform for it would connect: X through DISPLAY, Wayland through WAYLAND_DISPLAY (wayland-0
// where unset) in XDG_RUNTIME_DIR. Linux only.
bool XDisplayAnswers();
bool WaylandDisplayAnswers();

}  // namespace kavrel
