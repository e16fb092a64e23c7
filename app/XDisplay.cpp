// SPDX-License-Identifier: GPL-3.0-or-later
#include "XDisplay.h"

#include <xcb/xcb.h>

namespace kavrel {

bool XDisplayAnswers() {
    // Never null: a connection that failed is an object in an error state.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

}  // namespace kavrel
