// SPDX-License-Identifier: GPL-3.0-or-later
#include "FirstFrame.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ui/MainWindow.h"

namespace kavrel::bench {

namespace {

// The main thread's task id equals the process id; both the voluntary and nonvoluntary lines
// match, so their sum is returned, or 0 when the file cannot be read.
long long ContextSwitchesOfMainThread() {
    QFile status(QString("/proc/self/task/%1/status").arg(getpid()));
    long long switches = 0;
    if (!status.open(QIODevice::ReadOnly)) {
        return switches;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.contains("ctxt_switches:")) {
            switches += line.split(':').value(1).trimmed().toLongLong();
        }
    }
    return switches;
}

// Counts from another thread, so the counting itself never wakes the window's thread.
void CountIdleWakeUps() {
    const char* seconds = std::getenv("KAVREL_BENCH_IDLE_SECONDS");
    // Ten seconds unless given; text that is not a number makes atoi give 0.
    const auto idle = std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : 10);
    std::thread([idle] {
        // Let the last frame reach the screen first: under X that takes a few round trips.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long before = ContextSwitchesOfMainThread();
        std::this_thread::sleep_for(idle);
        std::printf("idle_wakeups %lld\n", ContextSwitchesOfMainThread() - before);
        std::fflush(stdout);
        // Queued, so the quit runs on the application's own thread, not this detached one.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
}

// Clicks Start, then polls every 50 ms until the recall's cursor timer runs, and types one wrong
// key per target letter.
void PlayToAWrongAnswer(MainWindow& window) {
    window.findChild<QPushButton*>("cmdStart")->click();
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
        if (!window.trial().form().tmrCursor.Enabled()) {
            return;
        }
        poll->deleteLater();
        for (const std::string& letter : window.trial().variables().TargetLetters) {
            // Always differs from the target: targets A, C, F give b, a, a.
            const QString other(QChar(letter[0] == 'A' ? 'b' : 'a'));
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, other);
            QApplication::sendEvent(window.windowHandle(), &key);
        }
        CountIdleWakeUps();
    });
    poll->start(50);
}

class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(QWidget& window) : window_(window) {}

    // Installed on the application, it sees every object's events; returning false never swallows
    // one.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // The frame is flushed to the screen in the same pass as its first paint event.
            QTimer::singleShot(0, this, &FirstFrameWatch::Report);
        }
        return false;
    }

private:
    void Report() {
        // KAVREL_BENCH_T0 is read as nanoseconds of the same steady clock, so 12,345,678 ns
        // elapsed prints 12.346.
        const long long t0 = std::atoll(std::getenv("KAVREL_BENCH_T0"));
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("first_frame_ms %.3f peak_rss_kib %ld\n",
                    (std::chrono::nanoseconds(now).count() - t0) / 1e6, usage.ru_maxrss);
        std::fflush(stdout);

        // Unset quits after the report; "wrong" with a MainWindow plays a wrong answer first; any
        // other value counts wake-ups of the window at rest.
        const QByteArray idle = qgetenv("KAVREL_BENCH_IDLE");
        if (idle.isEmpty()) {
            QCoreApplication::quit();
        } else if (auto* kavrel = qobject_cast<MainWindow*>(&window_); kavrel && idle == "wrong") {
            PlayToAWrongAnswer(*kavrel);
        } else {
            CountIdleWakeUps();
        }
    }

    QWidget& window_;
    bool painted_ = false;
};

}  // namespace

void ReportFirstFrame(QWidget& window) {
    // The watch has no parent and stays installed until the program ends.
    qApp->installEventFilter(new FirstFrameWatch(window));
}

}  // namespace kavrel::bench
