// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformStart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include "Displays.h"
#endif

namespace kavrel {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler qtHandler;
// The platform may start a thread of its own that reports while it starts.
std::mutex heldMutex;
std::vector<HeldMessage> held;
// Set for good: once the application object is gone its platform name is empty again.
bool platformUp = false;
// The platforms the user asked for (QT_QPA_PLATFORM); empty for Qt's choice.
QString named;

void ReleaseHeld() {
    platformUp = true;
    for (const HeldMessage& message : held) {
        qtHandler(message.type,
                  QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                  message.text);
    }
    held.clear();
}

// Before the application object exists, Qt 6.8 names the platform it is going to try (and warns
// of a locale that is not UTF-8 then); only with the object is the name that of a platform up.
bool PlatformStarting() {
    return !platformUp &&
           (QCoreApplication::instance() == nullptr || QGuiApplication::platformName().isEmpty());
}

[[noreturn]] void FailToStart(const QString& qtWords) {
    // Qt names the plugin it could not find or load; a platform that loaded and failed only
    // shows in what the user named.
    QString platform = named;
    static const QRegularExpression pluginName(QStringLiteral("Qt platform plugin \"([^\"]*)\""));
    for (const HeldMessage& message : held) {
        if (const QRegularExpressionMatch match = pluginName.match(message.text);
            match.hasMatch()) {
            platform = match.captured(1);
        }
    }
    std::fprintf(stderr, "kavrel: cannot open the window: Qt's platform \"%s\" did not start\n",
                 qUtf8Printable(platform));
    for (const HeldMessage& message : held) {
        qtHandler(message.type,
                  QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                  message.text);
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(qtWords));
    std::_Exit(1);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::unique_lock lock(heldMutex);
    if (PlatformStarting()) {
        if (type == QtFatalMsg) {
            FailToStart(text);
        }
        held.push_back({type, context.category, text});
        return;
    }
    ReleaseHeld();
    lock.unlock();
    qtHandler(type, context, text);
}

#ifdef Q_OS_LINUX
// Only Linux tries the displays before Qt starts (clang warns of a constant never used).
constexpr const char* NoDisplay =
    "kavrel: cannot open the window: no display (set DISPLAY or WAYLAND_DISPLAY, or run it in a "
    "desktop session)\n";

QString NameOf(const QString& platform) {
    return platform.section(QLatin1Char(':'), 0, 0);
}

bool IsX(const QString& platform) {
    return NameOf(platform) == QStringLiteral("xcb") || NameOf(platform) == QStringLiteral("dxcb");
}

// Whether a platform other than X may open the window: Qt passes over a Wayland display that
// does not answer to the next platform; any other platform it starts, or fails on, by itself.
bool MayOpen(const QString& platform) {
    return !NameOf(platform).startsWith(QStringLiteral("wayland")) || WaylandDisplayAnswers();
}

// The platforms Qt tries, in its order: those the user names, else Wayland first where the
// session is Wayland's or names a Wayland display, and X.
QStringList PlatformsQtTries() {
    if (!named.isEmpty()) {
        return named.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qgetenv("XDG_SESSION_TYPE") == "wayland") {
        return {QStringLiteral("wayland"), QStringLiteral("xcb")};
    }
    return {QStringLiteral("xcb")};
}

// Before Qt starts, since not every platform plugin survives an X display that is not there:
// deepin's, installed with any deepin program, also answers to "xcb", may then be loaded for
// every Qt program, and uses its X connection unchecked, so that such a start crashes inside Qt
// before Qt can say a word. Qt is never let reach an X display that does not answer.
void RefuseAStartWithoutADisplay() {
    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (named.isEmpty() && x.isEmpty() && wayland.isEmpty()) {
        std::fputs(NoDisplay, stderr);
        std::_Exit(1);
    }
    QStringList platforms = PlatformsQtTries();
    for (const QString& platform : platforms) {
        if (IsX(platform)) {
            if (XDisplayAnswers()) {
                return;
            }
            break;
        }
        if (MayOpen(platform)) {
            return;
        }
    }
    if (platforms.removeIf(IsX) == 0) {
        return;
    }
    if (std::any_of(platforms.begin(), platforms.end(), MayOpen)) {
        qputenv("QT_QPA_PLATFORM", platforms.join(QLatin1Char(';')).toLocal8Bit());
        return;
    }
    // Nothing Qt would try can open the window.
    if (platforms.isEmpty() && x.isEmpty()) {
        std::fputs(NoDisplay, stderr);
    } else if (platforms.isEmpty()) {
        std::fprintf(stderr,
                     "kavrel: cannot open the window: the X display \"%s\" does not answer (check "
                     "DISPLAY, or run it in a desktop session)\n",
                     x.constData());
    } else {
        std::fprintf(stderr,
                     "kavrel: cannot open the window: neither the X display \"%s\" nor the "
                     "Wayland display \"%s\" answers (check DISPLAY and WAYLAND_DISPLAY, or run "
                     "it in a desktop session)\n",
                     x.constData(), wayland.isEmpty() ? "wayland-0" : wayland.constData());
    }
    std::_Exit(1);
}
#endif

void ReleaseOnStart() {
    const std::lock_guard lock(heldMutex);
    ReleaseHeld();
}

}  // namespace

void GuardPlatformStart() {
    named = qEnvironmentVariable("QT_QPA_PLATFORM");
#ifdef Q_OS_LINUX
    RefuseAStartWithoutADisplay();
#endif
    qtHandler = qInstallMessageHandler(Handle);
    // Called once the application object is built, by which time its platform is up.
    qAddPreRoutine(ReleaseOnStart);
}

}  // namespace kavrel
