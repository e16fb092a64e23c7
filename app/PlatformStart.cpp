// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformStart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include "XDisplay.h"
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

constexpr const char* NoDisplay =
    "kavrel: cannot open the window: no display (set DISPLAY or WAYLAND_DISPLAY, or run it in a "
    "desktop session)\n";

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
bool IsX(const QString& platform) {
    const QString name = platform.section(QLatin1Char(':'), 0, 0);
    return name == QStringLiteral("xcb") || name == QStringLiteral("dxcb");
}

// Before Qt starts, since not every platform plugin survives a display that is not there:
// deepin's, installed with any deepin program, also registers as "xcb", is then loaded for every
// Qt program, and uses its X connection unchecked, so that such a start crashes inside Qt before
// Qt can say a word. An X display that does not answer is therefore never handed to Qt.
void RefuseAStartWithoutADisplay() {
    if (named.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs(NoDisplay, stderr);
        std::_Exit(1);
    }
    // Qt's own choice is X unless the session says it is Wayland's.
    QStringList platforms = named.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool xFirst = named.isEmpty() ? qgetenv("XDG_SESSION_TYPE") != "wayland"
                                        : !platforms.isEmpty() && IsX(platforms.first());
    if (!xFirst || XDisplayAnswers()) {
        return;
    }
    platforms.removeIf(IsX);
    if (!platforms.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platforms.join(QLatin1Char(';')).toLocal8Bit());
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs(NoDisplay, stderr);
    } else {
        std::fprintf(stderr,
                     "kavrel: cannot open the window: the X display \"%s\" does not answer (check "
                     "DISPLAY, or run it in a desktop session)\n",
                     qgetenv("DISPLAY").constData());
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
