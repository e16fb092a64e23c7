// SPDX-License-Identifier: GPL-3.0-or-later
#include "Kavrel.h"

#include <QApplication>
#include <QIcon>

#include "Fonts.h"
#include "HelpMessage.h"
#include "Locale.h"
#include "Look.h"
#include "XWayland.h"
#include "trial/RandomSource.h"
#include "ui/MainWindow.h"
#include "ui/SteadyClock.h"

#ifdef Q_OS_WASM
#include <emscripten.h>
#include <QTimer>
#include <span>
#endif
#include <optional>

namespace kavrel {

#ifdef Q_OS_WASM
namespace {

// A page neither draws nor answers while a task of its own runs: the start-up takes a task for
// each step, from the browser's event loop once it has had its turn.
void InTurns(std::span<const std::function<void()>> steps) {
    if (!steps.empty()) {
        QTimer::singleShot(0, [steps] {
            steps.front()();
            InTurns(steps.subspan(1));
        });
    }
}

}  // namespace
#endif

int RunKavrel(int argc, char* argv[], const std::function<void(QWidget& window)>& shown) {
    UseXWaylandUnderGnome();
    KeepTheTitleBarLight();
    // Qt gets the program's name alone: Kavrel reads no command line, and Qt's own options
    // (-reverse, -style, -stylesheet, -qwindowtitle, -platform ...) would change its window. A
    // start with no name at all (an empty argument list) still has one.
    char fallbackName[] = "kavrel";
    char* qtArguments[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, qtArguments);
    // Ties the window to its launcher entry and icon where the desktop asks for it.
    QGuiApplication::setDesktopFileName(QStringLiteral(KAVREL_APP_ID));

    ClockSeededRandom random;
    SteadyClock clock;
    std::optional<MainWindow> frmMain;
    const std::function<void()> steps[] = {
        UseFixedLook,
        InstallFontSubstitutes,
        UseChineseLocale,
        [&] {
            frmMain.emplace(random, clock);
#ifdef Q_OS_WIN
            // Windows then shows the program file's own icon, in the size each place asks for
            // (title bar, taskbar, Alt+Tab), instead of the 16 px picture enlarged.
            frmMain->setWindowIcon(QIcon());
#endif
            QObject::connect(&*frmMain, &MainWindow::helpRequested, &*frmMain,
                             [&frmMain] { ShowHelp(&*frmMain); });
        },
        [&] {
#ifdef Q_OS_WASM
            frmMain->CreateTheWindow();
            // Qt for the browser shows a main window over the whole page unless it is asked for
            // its own size: the layout is fixed.
            frmMain->showNormal();
            // Qt's event loop in a page never returns, so the program ends when its window
            // goes, as a desktop one does, and the page says so. Ended from a callback of
            // emscripten's own, which takes the exit quietly, not from the browser's event that
            // closed the window.
            QObject::connect(&application, &QGuiApplication::lastWindowClosed, [] {
                emscripten_async_call([](void*) { emscripten_force_exit(0); }, nullptr, 0);
            });
#else
            frmMain->show();
#endif
            if (shown) {
                shown(*frmMain);
            }
        },
    };
#ifdef Q_OS_WASM
    InTurns(steps);
#else
    for (const auto& step : steps) {
        step();
    }
#endif
    return QApplication::exec();
}

}  // namespace kavrel
