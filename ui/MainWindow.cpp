// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "StoredLayout.h"
#ifdef Q_OS_WASM
#include "Page.h"
#endif

namespace kavrel {

namespace {

// The window's icon, the program's own at 16 px.
constexpr const char* WindowIcon = ":/kavrel/kavrel-16.png";

// The character codes a key event carries, with the control keys the trial tells apart named
// explicitly: some platforms send no text for them. A key held with Ctrl, Alt or Meta is a
// command, not a character.
std::u32string CharacterCodes(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return {};
    }
    switch (key.key()) {
        case Qt::Key_Backspace:
            return U"\b";
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return U"\r";
        case Qt::Key_Escape:
            return U"\x1b";
        default:
            break;
    }
    const QList<uint> codes = key.text().toUcs4();
    return std::u32string(codes.begin(), codes.end());
}

// Whether a control that an input method's text is committed to takes that text as typed: a
// text box does, and so does a control that asks for input methods. Any other control gets the
// key itself as well, and leaves the text (Qt for the browser hands it both).
bool TakesCommittedText(const QObject* control) {
    const auto* widget = qobject_cast<const QWidget*>(control);
    return widget != nullptr && (widget->testAttribute(Qt::WA_InputMethodEnabled) ||
                                 qobject_cast<const QLineEdit*>(widget));
}

}  // namespace

MainWindow::MainWindow(RandomSource& random, Clock& clock, QWidget* parent)
    : QMainWindow(parent), trial_(random), clock_(clock), narrator_(*this, widgets_) {
    setObjectName("frmMain");
    setWindowTitle(QString::fromUtf8(StoredWindow.title));
#ifndef Q_OS_WASM
    setWindowIcon(QIcon(WindowIcon));
#endif
    // The layout does not follow another size: no maximizing, no resizing, and where the
    // platform draws the frame (Windows), a fixed one that offers no edge to drag.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
#ifdef Q_OS_WASM
    // In a browser the page is the desktop and the tab the title bar.
    setWindowFlag(Qt::FramelessWindowHint);
#endif
    widgets_ = BuildForm(*this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    WireHandlers();

    trial_.Form_Load();
    Render();
#ifndef Q_OS_WASM
    CreateTheWindow();
#endif
}

void MainWindow::CreateTheWindow() {
    // Keys are previewed where the platform delivers them to the window, once per key press,
    // before any control sees them; text that an input method or a phone's keyboard commits goes
    // to the focused control instead, so the filter watches the whole application.
    create();
    qApp->installEventFilter(this);
    // Only now: a platform that activates a window as soon as it exists (the browser's) has Qt
    // give the focus to a control of its own choosing then.
    widgets_.cmdStart->setFocus();
#ifdef Q_OS_WASM
    // The browser's page is the screen: it follows the browser's window, and the window its
    // middle.
    connect(screen(), &QScreen::availableGeometryChanged, this, &MainWindow::Centre);
    // A phone's keyboard hands its letters over as committed text, never as keys, and only to a
    // control that asks for input methods: the lines that hold the keyboard during a trial ask.
    widgets_.Label1->setAttribute(Qt::WA_InputMethodEnabled);
    widgets_.lblLetter.Cell(0)->setAttribute(Qt::WA_InputMethodEnabled);
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::ShowThePage);
#endif
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    // Before Qt 6.6 no event tells the window that its scale changed; its screen's dpi does.
    connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::FollowTheScale);
    FollowTheScale(windowHandle()->screen());
#endif

    // The layout gives the window its size only when asked: centre it at that size.
    adjustSize();
    Centre();
#ifdef Q_OS_WASM
    // The page's window has no frame: its icon shows only in the help box, which takes the
    // window's. Drawn in a task of its own once the window has come, for the page's sake.
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon(WindowIcon)); });
#endif
}

MainWindow::~MainWindow() {
    clock_.WakeAt(std::nullopt, {});
}

// The window's own frame margins, not the widget's copy of them: that copy can be taken while
// the window manager is still framing the window, and then stays wrong.
void MainWindow::Centre() {
    const QRect screenArea = screen()->availableGeometry();
    centredMargins_ = windowHandle()->frameMargins();
    // The layout's fixed size: while a window manager frames the window, Qt may for a moment
    // report another.
    QRect frame = QRect(QPoint(), minimumSize()).marginsAdded(centredMargins_);
    frame.moveCenter(screenArea.center());
    // A window larger than the screen keeps its title bar on it, where it can be dragged.
    windowHandle()->setFramePosition(
        {std::max(frame.left(), screenArea.left()), std::max(frame.top(), screenArea.top())});
}

// The desktop's scale can change while the window is open (Xft/DPI over XSETTINGS on X11, with
// or without deepin's platform plugin). Qt then draws the inside at the new scale but leaves the
// native window at its old size in device pixels, which cuts the layout off or leaves a margin:
// the window takes its size again at the new scale, with the fixed size it gives a window
// manager, and is centred again, as it is at start-up.
void MainWindow::KeepTheSizeAtTheScale() {
    // The layout's fixed size: the widget's own may have been taken from the native window's
    // (deepin's plugin does so with D_DXCB_RT_HIDPI set).
    const QSize fixed = minimumSize();
    if (windowHandle()->size() != fixed) {
        windowHandle()->resize(fixed);
        Centre();
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
        // Before Qt 6.6 the backing store keeps its size in device pixels and nothing is painted
        // again at the new scale.
        backingStore()->resize(fixed);
        update();
        centralWidget()->update();
#endif
    }
}

#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
void MainWindow::FollowTheScale(QScreen* screen) {
    disconnect(scaleWatch_);
    if (screen != nullptr) {
        scaleWatch_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                              &MainWindow::KeepTheSizeAtTheScale, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(this, &MainWindow::KeepTheSizeAtTheScale, Qt::QueuedConnection);
}
#endif

void MainWindow::AskForHelp() {
    const QPointer<QWidget> control = focusWidget();
    emit helpRequested();
    const auto handBack = [this, control] {
        narrator_.AfterHelp(trial_.form(), control);
        ShowThePage();
    };
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        connect(box, &QDialog::finished, this, handBack);
        ShowThePage();
    } else {
        handBack();
    }
}

void MainWindow::WireHandlers() {
    connect(widgets_.cmdStart, &QPushButton::clicked, this,
            [this] { Dispatch([this] { trial_.cmdStart_Click(); }); });
    connect(widgets_.cmdExit, &QPushButton::clicked, this, &MainWindow::close);
    for (std::size_t i = 0; i < widgets_.options.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        connect(widgets_.options[i], &QRadioButton::clicked, this,
                [this, number] { Dispatch([this, number] { trial_.Option_Click(number); }); });
    }
    // Queued: the menu bar gives the keyboard back to the control it took it from only after
    // the key that triggered the item.
    connect(widgets_.help, &QAction::triggered, this, &MainWindow::AskForHelp,
            Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A window manager frames the window only once it is mapped, and its frame's size reaches
    // the window later still, after sizes that are none (margins below zero): the frame is
    // centred again whenever its margins turn out other than it was centred with. Moving the
    // window changes none, so a window the user moved stays where it was put.
    if (watched == windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Move ||
         event->type() == QEvent::FocusIn)) {
        const QMargins margins = windowHandle()->frameMargins();
        if (margins != centredMargins_ && margins.left() >= 0 && margins.top() >= 0 &&
            margins.right() >= 0 && margins.bottom() >= 0) {
            Centre();
        }
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (watched == windowHandle() && event->type() == QEvent::DevicePixelRatioChange) {
        // Queued: this filter sees the change before the window itself has taken it in.
        QMetaObject::invokeMethod(this, &MainWindow::KeepTheSizeAtTheScale, Qt::QueuedConnection);
    }
#endif
    if (event->type() == QEvent::InputMethod && TakesCommittedText(watched) &&
        static_cast<QWidget*>(watched)->window() == this) {
        const QList<uint> codes = static_cast<QInputMethodEvent*>(event)->commitString().toUcs4();
        // The text can complete an answer, and the cell it went to go with the next trial.
        const QPointer<QObject> control = watched;
        Preview(std::u32string(codes.begin(), codes.end()));
        if (control == nullptr) {
            return true;
        }
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        ShowThePage();
    }
    if (watched == windowHandle() && event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // The focus can rest on a letter cell that the key's handler deletes.
        const QPointer<QWidget> focused = QApplication::focusWidget();
        Preview(CharacterCodes(key));
        // A key can move the focus (a typed letter to its cell, the key that completes a wrong
        // answer to Start); the control that had the focus when the key was typed still gets
        // it, as it would without the preview.
        if (focused != nullptr && QApplication::focusWidget() != focused) {
            QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                           key.count());
            QApplication::sendEvent(focused, &copy);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Preview(const std::u32string& codes) {
    for (char32_t code : codes) {
        emit keyPreviewed(code);
        narrator_.Typed(trial_.form(), code);
        Dispatch([this, code] { trial_.Form_KeyPress(code); });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing unloads the window in any phase: nothing ticks or takes a key after this.
    unloaded_ = true;
    clock_.WakeAt(std::nullopt, {});
    qApp->removeEventFilter(this);
    event->accept();
}

void MainWindow::Dispatch(const std::function<void()>& handler) {
    if (unloaded_) {
        return;
    }
    trial_.AdvanceTo(clock_.Now());
    handler();
    Render();
}

void MainWindow::Render() {
    const Form& form = trial_.form();
    widgets_.Label1->setText(QString::fromStdString(form.Label1));
    widgets_.Label3->setText(QString::fromStdString(form.Label3));
    narrator_.BeforeShowing(form);
    widgets_.lblLetter.Show(form.lblLetter);
    widgets_.lblLetterWrong.Show(form.lblLetterWrong);

    const Line& line = form.linCursor;
    widgets_.linCursor->setGeometry(
        static_cast<int>(std::lround(line.X1)), static_cast<int>(std::lround(line.Y1)),
        StoredControl("linCursor").rect.width(), static_cast<int>(std::lround(line.Y2 - line.Y1)));
    widgets_.linCursor->setVisible(line.Visible);
    widgets_.linCursor->raise();

    for (auto [box, text, shown] : {std::tuple{widgets_.dui, &form.dui, &shownDui_},
                                    std::tuple{widgets_.cuo, &form.cuo, &shownCuo_}}) {
        if (*text != *shown) {
            box->setText(QString::fromStdString(*text));
            *shown = *text;
        }
    }

    widgets_.cmdStart->setEnabled(form.cmdStart.Enabled);
    KeepInputMethodsOutOfTheTrial(!form.cmdStart.Enabled);
    narrator_.AfterShowing(form);
    ShowThePage();

    clock_.WakeAt(trial_.NextDue(), [this] { Dispatch([] {}); });
    emit formShown();
}

void MainWindow::ShowThePage() {
#ifdef Q_OS_WASM
    page::Show(*this, !trial_.form().cmdStart.Enabled);
#endif
}

void MainWindow::KeepInputMethodsOutOfTheTrial(bool trialRuns) {
    if (trialRuns == inputMethodsKeptOut_) {
        return;
    }
    inputMethodsKeptOut_ = trialRuns;
    for (QLineEdit* box : widgets_.textBoxes) {
        box->setAttribute(Qt::WA_InputMethodEnabled, !trialRuns);
    }
}

}  // namespace kavrel
