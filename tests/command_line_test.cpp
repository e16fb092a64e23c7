// SPDX-License-Identifier: GPL-3.0-or-later
// The program started with Qt's own command-line options: none of them reaches the window, which
// keeps its title, look and direction, and none chooses the platform (this test's environment
// says offscreen).
#include <QApplication>
#include <QStyle>
#include <QTemporaryFile>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <string>
#include <vector>

#include "app/Kavrel.h"
#include "ui/MainWindow.h"

class CommandLineTest : public QObject {
    Q_OBJECT

public:
    explicit CommandLineTest(QWidget& window) : window_(window) {}

private slots:
    void qtsOwnOptionsChangeNothing() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QCOMPARE(window_.windowTitle(), QStringLiteral(" Kavrel"));
        QCOMPARE(window_.windowHandle()->title(), QStringLiteral(" Kavrel"));
        QCOMPARE(static_cast<kavrel::MainWindow&>(window_).clientArea()->size(), QSize(692, 361));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QVERIFY(!window_.isRightToLeft());
        QCOMPARE(qApp->styleSheet(), QString());
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        QCOMPARE(QCoreApplication::arguments().size(), 1);
    }

private:
    QWidget& window_;
};

int main(int argc, char* argv[]) {
    QTemporaryFile styleSheet;
    if (!styleSheet.open() || styleSheet.write("* { background: black; color: white; }") < 0) {
        return 1;
    }
    styleSheet.close();
    std::vector<std::string> arguments{
        argv[0],         "-platform", "nonesuch",         "-reverse",
        "-style",        "windows",   "-stylesheet",      styleSheet.fileName().toStdString(),
        "-qwindowtitle", "Hacked",    "-qwindowgeometry", "100x100+0+0"};
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    int testStatus = 1;
    const auto runTheTest = [&](QWidget& window) {
        // Once the event loop runs, as it does for a user.
        QTimer::singleShot(0, &window, [&] {
            CommandLineTest test(window);
            testStatus = QTest::qExec(&test, argc, argv);
            window.close();
        });
    };
    const int status =
        kavrel::RunKavrel(static_cast<int>(arguments.size()), pointers.data(), runTheTest);
    return status != 0 ? status : testStatus;
}

#include "command_line_test.moc"
