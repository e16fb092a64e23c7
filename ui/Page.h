// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;
class QWidget;

namespace kavrel::page {

// The browser's page that holds the window, told what a desktop tells its screen reader and its
// input method. A screen reader in a page reads the page, not the window's pixels: the page gets
// a copy of the controls on screen (the window's, or the help box's while it is open), named as
// the window names them, in their places, where a press presses the control itself. What the
// window would have a screen reader say goes to a live region. While `takesLetters`, the page's
// text field, which has the keyboard, asks a phone for its keyboard; else it asks for none. A page
// without the copy's element (#mirror) is told nothing.
void Show(const QWidget& window, bool takesLetters);
void Say(const QString& text);

}  // namespace kavrel::page
