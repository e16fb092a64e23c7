// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavrel {

// Whether the X display that DISPLAY names takes a connection from this program, as Qt's X
// platform would make it.
bool XDisplayAnswers();

}  // namespace kavrel
