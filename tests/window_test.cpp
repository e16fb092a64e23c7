// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QGlyphRun>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTextLayout>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "ManualClock.h"
#include "ScriptedLetters.h"
#include "app/Fonts.h"
#include "app/HelpMessage.h"
#include "app/Locale.h"
#include "app/Look.h"
#include "trial/Options.h"
#include "trial/Texts.h"
#include "ui/MainWindow.h"
#include "ui/StoredLayout.h"

using kavrel::MainWindow;
using kavrel::testing::ManualClock;
using kavrel::testing::ScriptedLetters;
using std::chrono::milliseconds;

namespace {

// Looks for the named control anywhere below the client area, searching recursively; it gives null
// when there is none, which the callers mostly do not test.
template <typename T = QWidget>
T* Find(const MainWindow& window, const char* name) {
    return window.clientArea()->findChild<T*>(QString::fromUtf8(name));
}

// The texts and names are UTF-8 byte strings, which QString needs decoded.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Real key presses on the window, where the key preview sees them.
void Type(MainWindow& window, const char* keys) {
    // One press and release per character, sent to the window rather than to a widget, so each key
    // goes through the window's key preview before any control.
    for (; *keys != '\0'; ++keys) {
        QTest::keyClick(window.windowHandle(), *keys);
    }
}

// The phase as the user sees it: the instruction in Label1 and how many cells show.
QString Phase(const MainWindow& window) {
    // Gives "<phase>/<visible cells>", such as "recall/3". An instruction outside the three known
    // texts is returned as it is, so a wrong verdict shows as its full text.
    const QString line = Find<QLabel>(window, "Label1")->text();
    const QString phase = line == Text(kavrel::texts::StartInstruction)    ? "start"
                          : line == Text(kavrel::texts::RecallInstruction) ? "recall"
                          : line == Text(kavrel::texts::CorrectVerdict)    ? "correct"
                                                                           : line;
    int shown = 0;
    // An index below UpperBound may have no cell loaded; a null cell counts as not shown.
    for (int i = 0; i < window.lblLetter().UpperBound(); ++i) {
        const QLabel* cell = window.lblLetter().Cell(i);
        shown += cell != nullptr && cell->isVisible() ? 1 : 0;
    }
    return phase + "/" + QString::number(shown);
}

// The runs a one-line text is drawn in, after Qt's fallback to other faces.
QList<QGlyphRun> GlyphRuns(const QString& text, const QFont& font) {
    // One line with no width set, so the text is never wrapped, and the runs record which face
    // Qt's fallback chose for each stretch.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// Glyph 0 is the missing-glyph box of whichever face Qt fell back to.
bool DrawsEveryCharacter(const QString& text, const QFont& font) {
    // A text that lays out to no runs at all also fails.
    const QList<QGlyphRun> runs = GlyphRuns(text, font);
    return !runs.isEmpty() && std::none_of(runs.begin(), runs.end(), [](const QGlyphRun& run) {
        return run.glyphIndexes().contains(0);
    });
}

// A letter cell is 50 px square at a 70 px pitch from x 20, so index 3 at top 100 gives (230, 100,
// 50, 50).
QRect CellRect(int index, int top) {
    return {20 + 70 * index, top, 50, 50};
}

// The cells of the top row as the painted window shows them: "box" where a cell's box stands on
// the green, "bar" where the cursor's bar stands in it too, "-" where neither shows.
QString PaintedRow(const MainWindow& window, int cells) {
    // The client area is grabbed once and two pixels are read per cell. The first sits 2 px inside
    // the bottom-right corner; the cell's box is there unless it has the window's background
    // colour (for cell 1 this is (137, 147)). The second is a dark pixel at x 22 + 70i, y 125,
    // which marks the cursor bar. The bar is reported in place of the box.
    const QImage client = window.clientArea()->grab().toImage();
    QString row;
    for (int i = 0; i < cells; ++i) {
        const QRect cell = CellRect(i, 100);
        const bool box =
            client.pixel(cell.right() - 2, cell.bottom() - 2) != kavrel::StoredWindow.background;
        const bool bar = qGray(client.pixel(22 + 70 * i, 125)) < 100;
        row += QString(i > 0 ? " " : "") + (bar ? "bar" : box ? "box" : "-");
    }
    return row;
}

// The text boxes that tell an input method they take composed text, as it asks before a key.
QStringList InputMethodTakers(const MainWindow& window) {
    // Sends each line edit the same ImEnabled query an input method sends, and lists the boxes
    // answering yes in findChildren order.
    QStringList takers;
    for (QLineEdit* box : window.clientArea()->findChildren<QLineEdit*>()) {
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(box, &query);
        if (query.value(Qt::ImEnabled).toBool()) {
            takers << box->objectName();
        }
    }
    return takers;
}

// The layout as the design gives it, stated apart from the program's own table so that a slip in
// either fails: pixels of the client area or of the holding frame, fonts by face, points and
// weight, colours as RGB, the focus order, the selected buttons.
struct Designed {
    QString name;
    QString container;
    QRectF pixels;
    QString face;  // empty: the toolkit's default interface font, 9 pt Microsoft YaHei UI
    double points;
    bool bold;
    QColor text;        // what the control's text is drawn in
    QColor background;  // invalid where the control has no opaque background of its own
    bool takesFocus;
    bool selected;
};

// In focus order; labels and frames hold a place in it but never take the focus.
std::vector<Designed> DesignedLayout() {
    // The rows are built in focus order: Option1 to Option6 are pushed right after Frame1, and the
    // rest are appended after them, so the rows with takesFocus set give the expected Tab chain.
    const QString client = "clientArea", times = "Times New Roman", fangSong = "仿宋_GB2312",
                  song = "宋体";
    const QColor black(0, 0, 0), white(255, 255, 255), purple(192, 0, 192), red(255, 0, 0),
        darkBlue(0, 0, 192), none;
    // clang-format off
    std::vector<Designed> layout{
        {"lblLetter",      client,   {16, 112, 50, 50},   times,    36,    false, purple,          white, false, false},
        {"cmdStart",       client,   {16, 304, 73, 25},   {},       9,     false, black,           none,  true,  false},
        {"Label1",         client,   {8, 72, 673, 19},    fangSong, 14.25, false, darkBlue,        none,  false, false},
        {"lblLetterWrong", client,   {16, 208, 50, 50},   times,    36,    false, red,             white, false, false},
        {"Label3",         client,   {8, 176, 673, 19},   fangSong, 14.25, false, darkBlue,        none,  false, false},
        {"cmdExit",        client,   {16, 336, 73, 25},   {},       9,     false, black,           none,  true,  false},
        {"Frame1",         client,   {96, 312, 185, 49},  {},       9,     false, black,           none,  false, false},
    };
    // Frame1's buttons: 28 x 16 2/3 px at a pitch of 28 2/3 px from 8 (430 twips from 120).
    for (int i = 0; i < 6; ++i) {
        // Option3 (i = 2) starts at (120 + 860) / 15 ≈ 65.3 px with height 250 / 15 ≈ 16.7 px.
        // Describe rounds these through toRect before comparing. Only Option1 starts selected in
        // this frame.
        layout.push_back({QString("Option%1").arg(i + 1), "Frame1",
                          QRectF((120 + 430 * i) / 15.0, 24, 28, 250 / 15.0), {}, 9, false, black, none,
                          true, i == 0});
    }
    // In the second frame Option7 starts selected. linCursor's background is black because the bar
    // is drawn as a filled strip.
    layout.insert(layout.end(), {
        {"dui",            client,   {592, 232, 81, 37},  song,     26.25, false, black,           white, true,  false},
        {"cuo",            client,   {616, 312, 57, 37},  song,     26.25, false, black,           white, true,  false},
        {"Text1",          client,   {600, 200, 73, 25},  song,     12,    true,  black,           white, true,  false},
        {"Text2",          client,   {600, 280, 73, 25},  song,     12,    true,  black,           white, true,  false},
        {"Text3",          client,   {16, 8, 265, 43},    "隶书",   26.25, true,  QColor(0, 0, 255), white, true,  false},
        {"Frame2",         client,   {320, 312, 217, 49}, {},       9,     false, black,           none,  false, false},
        {"Option7",        "Frame2", {16, 16, 65, 25},    {},       9,     false, black,           none,  true,  true},
        {"Option8",        "Frame2", {88, 16, 49, 25},    {},       9,     false, black,           none,  true,  false},
        {"Option9",        "Frame2", {152, 16, 65, 25},   {},       9,     false, black,           none,  true,  false},
        {"Text4",          client,   {344, 32, 161, 18},  {},       9,     false, black,           white, true,  false},
        {"linCursor",      client,   {24, 120, 2, 40},    {},       9,     false, black,           black, false, false},
    });
    // clang-format on
    return layout;
}

// One line that says everything the design fixes about a control.
QString Describe(const QString& name, const QString& container, QRect rect, const QString& face,
                 int pixels, bool bold, QColor text, QColor background, bool takesFocus,
                 bool selected, bool mirrored = false) {
    // Everything about one control goes into a single string, so a failing QCOMPARE prints every
    // attribute of both sides at once. Sizes are compared in whole pixels.
    QString line;
    QDebug(&line).nospace() << name << " in " << container << " at " << rect << ", " << face << " "
                            << pixels << " px" << (bold ? " bold" : "") << ", " << text.name()
                            << " on " << (background.isValid() ? background.name() : "nothing")
                            << (takesFocus ? ", takes the focus" : ", never focused")
                            << (selected ? ", selected" : "") << (mirrored ? ", mirrored" : "");
    return line;
}

// At 96 dpi, 9 pt is 12 px, 12 pt is 16 px, 14.25 pt is 19 px, 26.25 pt is 35 px and 36 pt is 48
// px. An empty face stands for the default interface font.
QString Describe(const Designed& designed) {
    // Points at 96 dpi.
    return Describe(designed.name, designed.container, designed.pixels.toRect(),
                    designed.face.isEmpty() ? "Microsoft YaHei UI" : designed.face,
                    qRound(designed.points * 96 / 72), designed.bold, designed.text,
                    designed.background, designed.takesFocus, designed.selected);
}

// A line edit counts as opaque without autoFillBackground because it fills its own base. Taking
// the focus means Tab reaches it. A right-to-left widget is described as mirrored, which no
// designed row is, so any mirroring fails the comparison.
QString Describe(const QWidget& widget) {
    const QPalette& palette = widget.palette();
    const bool opaque = widget.autoFillBackground() || qobject_cast<const QLineEdit*>(&widget);
    const auto* option = qobject_cast<const QRadioButton*>(&widget);
    return Describe(widget.objectName(), widget.parentWidget()->objectName(), widget.geometry(),
                    widget.font().family(), widget.font().pixelSize(), widget.font().bold(),
                    palette.color(widget.foregroundRole()),
                    opaque ? palette.color(widget.backgroundRole()) : QColor(),
                    (widget.focusPolicy() & Qt::TabFocus) != 0,
                    option != nullptr && option->isChecked(), widget.isRightToLeft());
}

// The controls Tab reaches, in the order of the focus chain from Start.
QStringList FocusChain(const MainWindow& window) {
    // Walks nextInFocusChain from Start until it comes round to Start again. Unnamed widgets and
    // those that Tab does not reach are left out.
    QWidget* start = Find(window, "cmdStart");
    QStringList chain;
    QWidget* widget = start;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty()) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != start);
    return chain;
}

// Every caption whose ink does not fit the room its control's style gives it: a button's or
// option button's text past its contents, a text box's past its text area (where it may have
// scrolled), a line's past its width, a frame's title reaching down onto its buttons.
QStringList ClippedCaptions(const MainWindow& window, const QStringList& lineTexts) {
    // For each kind of control, the room comes from the style's own sub-element or sub-control
    // rectangle and the ink from the font's tight bounding box. A control whose ink is not inside
    // its room adds a line naming it, the text and both rectangles.
    QStringList clipped;
    // The caption's ink when its text starts at x on the baseline.
    const auto ink = [](const QWidget* control, const QString& text, int x, int baseline) {
        // The tight box is measured from the origin on the baseline, so translating it by (x,
        // baseline) puts it in the control's coordinates. Callers pass baseline 0 where across
        // replaces the vertical extent anyway.
        return control->fontMetrics().tightBoundingRect(text).translated(x, baseline);
    };
    const auto check = [&clipped](const QWidget* control, const QString& text, QRect ink,
                                  QRect room) {
        if (!room.contains(ink)) {
            QDebug(&clipped.emplace_back())
                << control->objectName() << text << "inks" << ink << "in" << room;
        }
    };
    // Only the width counts for a one-line caption in a room of its own.
    const auto across = [](QRect ink, QRect room) {
        // Keeps the ink's left edge and width and takes the room's top and height, so only
        // overflow to the left or right can fail.
        return QRect(ink.left(), room.top(), ink.width(), room.height());
    };
    const auto centred = [](const QWidget* control, const QString& text, QRect room) {
        // The left edge of text centred in the room: a room from 0 with width 50 and a text
        // advance of 30 gives 10.
        return room.left() + (room.width() - control->fontMetrics().horizontalAdvance(text)) / 2;
    };
    for (QWidget* control : window.clientArea()->findChildren<QWidget*>()) {
        const QStyle* style = control->style();
        const QFontMetrics metrics = control->fontMetrics();
        // Option buttons draw their text from the left of the contents rectangle; push buttons
        // centre it.
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
            const QRect room = style->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option,
                button);
            const int x = radio ? room.left() : centred(button, option.text, room);
            check(button, option.text, across(ink(button, option.text, x, 0), room), room);
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            QStyleOptionFrame option;
            option.initFrom(box);
            option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
            const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, box);
            // A text box too narrow for its text scrolls it to keep the cursor in view; where
            // the cursor stands after painting tells where the text starts.
            box->repaint();
            // The text starts where the cursor stands, less the advance of the text before it. A
            // cursor at x 120 after 90 px of text gives 30; a scrolled box gives a negative start.
            const int cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            const int x =
                cursor - metrics.horizontalAdvance(box->text().left(box->cursorPosition()));
            check(box, box->text(), across(ink(box, box->text(), x, 0), room), room);
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
            // A frame's room for its title runs from the frame's top to the highest of its
            // buttons. The full ink is checked, without across, so a title reaching down onto the
            // buttons fails.
            QStyleOptionGroupBox option;
            option.initFrom(frame);
            option.text = frame->title();
            option.lineWidth = 1;
            option.textAlignment = frame->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, frame);
            // A frame without buttons gives its whole height to the title.
            int buttonsTop = frame->height();
            for (const QWidget* button : frame->findChildren<QWidget*>()) {
                buttonsTop = std::min(buttonsTop, button->y());
            }
            // The baseline centres the font's height in the title rectangle and then adds the
            // ascent.
            const int baseline =
                title.top() + (title.height() - metrics.height()) / 2 + metrics.ascent();
            check(frame, option.text, ink(frame, option.text, title.left(), baseline),
                  QRect(0, 0, frame->width(), buttonsTop));
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            // The two lines show the system's messages, left-aligned; a letter cell one of A to
            // Z, centred.
            const QRect room = label->contentsRect();
            // Word-wrapping labels are checked against each message in turn. Every other label is
            // treated as a letter cell and is checked with each of the 26 letters; the split with
            // SkipEmptyParts yields one string per letter.
            const QStringList texts =
                label->wordWrap()
                    ? lineTexts
                    : QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ").split("", Qt::SkipEmptyParts);
            for (const QString& text : texts) {
                const int x = label->wordWrap() ? room.left() : centred(label, text, room);
                check(label, text, across(ink(label, text, x, 0), room), room);
            }
        }
    }
    return clipped;
}

// Run a second time as on a dark desktop with a large font in another style, in a language
// written right to left: what a platform theme hands every program, app-wide and per kind of
// control.
bool OnADarkDesktop() {
    // Only this exact value of the variable selects the dark run.
    return qEnvironmentVariable("KAVREL_TEST_DESKTOP") == "dark, 14 pt";
}

void HandOutTheDarkDesktop() {
    // An italic 14 pt font, a dark palette derived from one grey, the plain windows style and
    // right-to-left layout. The designed layout expected by the tests stays the same, so the
    // window must undo all of these for its own controls.
    QFont font = QApplication::font();
    font.setPointSize(14);
    font.setItalic(true);
    const QPalette dark(QColor(53, 53, 53));
    QApplication::setStyle(QStringLiteral("windows"));
    QApplication::setFont(font);
    QApplication::setPalette(dark);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    for (const char* kind : {"QPushButton", "QRadioButton", "QGroupBox", "QLineEdit", "QMenuBar",
                             "QMessageBox", "QLabel"}) {
        // Settings given for a class name win over the application-wide ones for widgets of that
        // class, so they are handed out per class as well.
        QApplication::setFont(font, kind);
        QApplication::setPalette(dark, kind);
    }
}
}  // namespace

// Each member is an optional so that init can build a fresh set in order and cleanup can tear it
// down. The window is built on the letters and the clock, so it is reset before them.
class WindowTest : public QObject {
    Q_OBJECT

    // Each test gets a fresh window, shown and active, drawing its letters from letters_, on
    // the time of clock_.
    std::optional<ScriptedLetters> letters_;
    std::optional<ManualClock> clock_;
    std::optional<MainWindow> window_;

private slots:
    // The dark desktop settings come first and the program's own look, fonts and locale after
    // them, as a desktop theme is already in place when the program starts.
    void initTestCase() {
        if (OnADarkDesktop()) {
            HandOutTheDarkDesktop();
        }
        kavrel::UseFixedLook();
        kavrel::InstallFontSubstitutes();
        kavrel::UseChineseLocale();
    }

    // A window that never becomes active fails the test here, before any key is sent to it.
    void init() {
        letters_.emplace();
        clock_.emplace();
        window_.emplace(*letters_, *clock_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(&*window_));
        if (OnADarkDesktop()) {
            // Once more with the window up, as qt6ct applies its settings once the event loop
            // runs.
            HandOutTheDarkDesktop();
            // Delivers the change events the settings queued, so that the test starts after the
            // window has reacted to them.
            QCoreApplication::sendPostedEvents();
        }
    }

    // Torn down in the reverse order of init, so the window never outlives the letters or the
    // clock it was built on.
    void cleanup() {
        window_.reset();
        clock_.reset();
        letters_.reset();
    }

    // Before any trial: both rows have one hidden cell, nothing is due, three letters are shown
    // for 500 ms each, and the focus is on Start. The menu bar holds a single help action with no
    // submenu and no shortcut.
    void startUpShowsTheStoredTextsAndTheDefaults() {
        MainWindow& window = *window_;

        QCOMPARE(window.windowTitle(), QStringLiteral(" Kavrel"));
        QCOMPARE(Find<QLabel>(window, "Label1")->text(),
                 QStringLiteral("点击\u201C开始\u201D\uFF0C记住显示的每个字母"));
        QCOMPARE(Find<QLabel>(window, "Label3")->text(), QString());
        QCOMPARE(Find<QPushButton>(window, "cmdStart")->text(), QStringLiteral("开\u0020\u0020始"));
        QCOMPARE(Find<QPushButton>(window, "cmdExit")->text(), QStringLiteral("退\u0020\u0020出"));
        QCOMPARE(Find<QLineEdit>(window, "Text4")->text(),
                 QStringLiteral("\uFF08初次练习时请先阅读帮助\uFF09"));
        QCOMPARE(Find<QLineEdit>(window, "dui")->text(), QString());
        QCOMPARE(Find<QLineEdit>(window, "cuo")->text(), QString());

        QVERIFY(!window.lblLetter().Cell(0)->isVisible());
        QVERIFY(!window.lblLetterWrong().Cell(0)->isVisible());
        QCOMPARE(window.lblLetter().UpperBound(), 1);
        QCOMPARE(window.lblLetterWrong().UpperBound(), 1);
        QVERIFY(!Find(window, "linCursor")->isVisible());
        QCOMPARE(window.trial().NextDue(), std::nullopt);
        QCOMPARE(window.trial().variables().LetterCount, 3);
        QCOMPARE(window.trial().variables().InputPos, 0);
        QCOMPARE(window.trial().form().Timer1.Interval(), kavrel::Milliseconds{500});
        QCOMPARE(QApplication::focusWidget(), Find(window, "cmdStart"));

        QCOMPARE(window.windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
        const QList<QAction*> menu = window.menuBar()->actions();
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu[0]->text(), QStringLiteral("帮助"));
        QCOMPARE(menu[0]->objectName(), QStringLiteral("帮助"));
        QVERIFY(menu[0]->menu() == nullptr && menu[0]->shortcut().isEmpty());
    }

    void everyControlStandsWhereTheLayoutPutsItAndTheWindowKeepsItsSize() {
        MainWindow& window = *window_;
        QWidget* client = window.clientArea();
        // The client area keeps its designed size and starts right below the menu bar.
        QCOMPARE(client->size(), QSize(692, 361));
        QCOMPARE(client->y(), window.menuBar()->height());
        // Painted, not only set: a free spot right of the letter row.
        QCOMPARE(window.grab().toImage().pixelColor(client->mapTo(&window, QPoint(600, 100))),
                 QColor(128, 255, 128));

        const std::vector<Designed> layout = DesignedLayout();
        // Each control must match its designed row in every attribute Describe covers.
        for (const Designed& designed : layout) {
            const QWidget* widget = Find(window, qPrintable(designed.name));
            QVERIFY2(widget != nullptr, qPrintable(designed.name));
            QCOMPARE(Describe(*widget), Describe(designed));
        }
        // Only the rows that take the focus make up the expected Tab order.
        QStringList designedOrder;
        for (const Designed& designed : layout) {
            if (designed.takesFocus) {
                designedOrder << designed.name;
            }
        }
        QCOMPARE(FocusChain(window), designedOrder);

        // Siblings only: an option button lies inside its frame, not over it.
        const QList<QWidget*> controls = client->findChildren<QWidget*>();
        // Among controls with the same parent, the only overlap allowed is the cursor bar inside
        // the first letter cell.
        for (const QWidget* a : controls) {
            for (const QWidget* b : controls) {
                const QSet<QString> pair{a->objectName(), b->objectName()};
                if (a != b && a->parent() == b->parent() &&
                    a->geometry().intersects(b->geometry())) {
                    QCOMPARE(pair, (QSet<QString>{"lblLetter", "linCursor"}));
                }
            }
        }
        const QObjectList stack = client->children();
        // A later child is painted over its earlier siblings, so the cursor must come after cell 0
        // to be seen on top of it.
        QVERIFY(stack.indexOf(Find(window, "linCursor")) >
                stack.indexOf(window.lblLetter().Cell(0)));

        const QRect counters = Find(window, "dui")->geometry() | Find(window, "cuo")->geometry();
        // For all eight possible cells, the bar at x 22 + 70i, from y 110 and 30 px tall, stays
        // inside its cell. Cell 7 ends at x 559, left of the counters at 592.
        for (int i = 0; i < 8; ++i) {
            const QRect bar(22 + 70 * i, 110, Find(window, "linCursor")->width(), 30);
            QVERIFY(CellRect(i, 100).contains(bar));
            QVERIFY(CellRect(i, 100).right() < counters.left());
        }
        // The red row, from y 220 to 269, fits between Label3, which ends at 194, and Start, which
        // begins at 304.
        QVERIFY(CellRect(0, 220).top() > Find(window, "Label3")->geometry().bottom());
        QVERIFY(CellRect(0, 220).bottom() < Find(window, "cmdStart")->geometry().top());

        // Centred at the size the layout gave it, not at a default size before the layout ran.
        const QPoint offCentre =
            window.frameGeometry().center() - window.screen()->availableGeometry().center();
        // The window's frame must be centred on the screen's available area to within one pixel.
        QVERIFY2(std::abs(offCentre.x()) <= 1 && std::abs(offCentre.y()) <= 1,
                 qPrintable(QString("%1, %2 px off centre").arg(offCentre.x()).arg(offCentre.y())));

        // The window has a fixed size: its minimum equals its maximum, and a request 100 px larger
        // on each side is ignored.
        const QSize size = window.size();
        QCOMPARE(window.minimumSize(), window.maximumSize());
        window.resize(size + QSize(100, 100));
        QApplication::processEvents();
        QCOMPARE(window.size(), size);
    }

    // Every message that Label1 or Label3 can show is tried against both wrapping lines.
    void everyCaptionFitsItsControl() {
        QStringList lineTexts;
        for (const char* message :
             {kavrel::texts::StartInstruction, kavrel::texts::RecallInstruction,
              kavrel::texts::CorrectVerdict, kavrel::texts::WrongVerdict,
              kavrel::texts::CorrectSequenceHeading}) {
            lineTexts << Text(message);
        }
        QCOMPARE(ClippedCaptions(*window_, lineTexts).join("; "), QString());
        // The style must stay fusion even after the dark run has set another one app-wide.
        QCOMPARE(window_->style()->name(), QStringLiteral("fusion"));
    }

    // The three keys that press a focused button, each run as its own case.
    void enterAndSpaceOnTheFocusedStartPressItOnce_data() {
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Return") << QKeyCombination(Qt::Key_Return);
        QTest::newRow("keypad Enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter);
        QTest::newRow("Space") << QKeyCombination(Qt::Key_Space);
    }

    // One key must give exactly one click and one preview, so that the key is not handled twice.
    // The trial then starts at once, with Start disabled and Timer1 running.
    void enterAndSpaceOnTheFocusedStartPressItOnce() {
        QFETCH(QKeyCombination, key);
        MainWindow& window = *window_;
        // One scripted letter is enough for the first presentation step.
        letters_->Append("K");
        auto* start = Find<QPushButton>(window, "cmdStart");
        QSignalSpy clicks(start, &QPushButton::clicked);
        QSignalSpy previewed(&window, &MainWindow::keyPreviewed);

        QTest::keyClick(window.windowHandle(), key.key(), key.keyboardModifiers());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(previewed.size(), 1);
        QVERIFY(!start->isEnabled());
        QVERIFY(window.trial().form().Timer1.Enabled());
        // Parked on the instruction, where a stray Space cannot reach Exit and a screen reader
        // says what to do.
        QCOMPARE(QApplication::focusWidget(), Find(window, "Label1"));
    }

    // Clicking near the bottom-right corner puts the cursor after the box's existing text. Four
    // letters and a backspace reach the preview five times while the box keeps "kpb", and the
    // trial's variables stay unchanged.
    void aTextBoxTakesTypingWhileThePreviewSeesEveryKey() {
        MainWindow& window = *window_;
        const kavrel::TrialVariables before = window.trial().variables();
        auto* box = Find<QLineEdit>(window, "Text3");
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().bottomRight() - QPoint(2, 2));
        QCOMPARE(QApplication::focusWidget(), box);
        QSignalSpy previewed(&window, &MainWindow::keyPreviewed);

        Type(window, "kpbq");
        QTest::keyClick(window.windowHandle(), Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("Kavrel程序kpb"));
        QCOMPARE(previewed.size(), 5);
        QCOMPARE(previewed[0][0].value<char32_t>(), U'k');
        QCOMPARE(previewed[4][0].value<char32_t>(), U'\b');
        // Before the first trial there is no answer to fill.
        QVERIFY(window.trial().variables() == before);
    }

    // Mnemonic ampersands are removed, and each word must appear in exactly one action's text.
    void aTextBoxMenuSpeaksChinese() {
        const std::unique_ptr<QMenu> menu(
            Find<QLineEdit>(*window_, "Text3")->createStandardContextMenu());
        QStringList words;
        for (const QAction* action : menu->actions()) {
            words << action->text().remove('&');
        }
        for (const char* word : {"复制", "粘贴", "全选"}) {
            QVERIFY2(words.filter(Text(word)).size() == 1, qPrintable(words.join(", ")));
        }
    }

    // Clicking the already selected Option1 changes neither the form nor the variables. Each of
    // the nine buttons is then read by its caption: one ending in the seconds sign sets Timer1's
    // interval, so a caption of 1.5 followed by the unit would give 1500 ms; any other caption
    // sets the letter count.
    void optionButtonsSetTheLetterCountOrTheDisplayTime() {
        MainWindow& window = *window_;
        const kavrel::Form form = window.trial().form();
        const kavrel::TrialVariables variables = window.trial().variables();
        QTest::mouseClick(Find(window, "Option1"), Qt::LeftButton);
        QVERIFY(window.trial().form() == form && window.trial().variables() == variables);

        for (int number = 1; number <= 9; ++number) {
            auto* option = Find<QRadioButton>(window, qPrintable(QString("Option%1").arg(number)));
            QTest::mouseClick(option, Qt::LeftButton);
            QVERIFY(option->isChecked());
            // As the user reads it: a number of letters, or a display time in seconds.
            const QString caption = option->text();
            if (caption.endsWith(QStringLiteral("秒"))) {
                QCOMPARE(window.trial().form().Timer1.Interval().count(),
                         qRound(caption.chopped(1).toDouble() * 1000));
            } else {
                QCOMPARE(window.trial().variables().LetterCount, caption.toInt());
            }
        }
        // The last count option leaves eight letters, and no option click starts a timer.
        QCOMPARE(window.trial().variables().LetterCount, 8);
        QCOMPARE(window.trial().NextDue(), std::nullopt);
    }

    // The help box blocks inside the menu click. A timer polling every 10 ms therefore finds the
    // visible box, records what it shows, accepts it and stops itself, and QTRY_VERIFY waits for
    // that to happen.
    void helpFromTheMenuShowsAModalInformationBoxAndLeavesTheTrialAlone() {
        MainWindow& window = *window_;
        connect(&window, &MainWindow::helpRequested, &window,
                [&window] { kavrel::ShowHelp(&window); });
        const kavrel::Form form = window.trial().form();
        const kavrel::TrialVariables variables = window.trial().variables();

        QString text, title, ok;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    text = box->text();
                    title = box->windowTitle();
                    icon = box->icon();
                    buttons = box->standardButtons();
                    ok = box->button(QMessageBox::Ok)->text().remove('&');
                    modal = QApplication::activeModalWidget() == box;
                    box->accept();
                    closer.stop();
                }
            }
        });
        closer.start(10);
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
        QTRY_VERIFY(!closer.isActive());

        // The length is counted in UTF-16 units, with each paragraph break written as two CR LF
        // pairs.
        QCOMPARE(text.size(), 121);
        QCOMPARE(text, QStringLiteral("本程序通过输入记忆的字母帮助你提高记忆力\u3002\r\n\r\n"
                                      "默认\uFF1A显示三个字母\uFF0C显示时间为0.5秒\u3002\r\n\r\n"
                                      "若要在训练过程时更改显示字母个数和时间\uFF0C请\uFF1A\r\n\r\n"
                                      "1\u3001输入一个错误的\uFF0C使程序停止运行\uFF0C"
                                      "重新设置后点击开始\uFF1B\r\n\r\n"
                                      "2\u3001退出程序\uFF0C然后重新打开\u3002"));
        QCOMPARE(title, QStringLiteral(" Kavrel"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(ok, QStringLiteral("确定"));
        QVERIFY(modal);
        // Reading the help changes neither the form nor the trial, and Start stays enabled.
        QVERIFY(window.trial().form() == form);
        QVERIFY(window.trial().variables() == variables);
        QVERIFY(Find(window, "cmdStart")->isEnabled());
    }

    // Each text is paired with the font it is shown in: stored captions in their control's font,
    // messages in Label1's, the letters in a cell's, digits in the counters', the title in the
    // application font, the menu text in the menu bar's and the help lines in the message box's.
    // Texts with only blanks are skipped.
    void everyTextIsDrawnWithoutAMissingGlyph() {
        MainWindow& window = *window_;
        QList<std::pair<QString, QFont>> texts;
        for (const kavrel::ControlSpec& stored : kavrel::StoredControls) {
            texts.append({Text(stored.caption), Find(window, stored.name)->font()});
        }
        const QFont line = Find(window, "Label1")->font();
        for (const char* message :
             {kavrel::texts::StartInstruction, kavrel::texts::RecallInstruction,
              kavrel::texts::CorrectVerdict, kavrel::texts::WrongVerdict,
              kavrel::texts::CorrectSequenceHeading}) {
            texts.append({Text(message), line});
        }
        texts.append({"ABCDEFGHIJKLMNOPQRSTUVWXYZ", window.lblLetter().Cell(0)->font()});
        texts.append({"0123456789", Find(window, "dui")->font()});
        texts.append({window.windowTitle(), QApplication::font()});
        texts.append({window.menuBar()->actions()[0]->text(), window.menuBar()->font()});
        for (const QString& helpLine : kavrel::HelpPrompt().split("\r\n", Qt::SkipEmptyParts)) {
            texts.append({helpLine, QApplication::font("QMessageBox")});
        }
        for (const auto& [text, font] : texts) {
            QVERIFY2(text.trimmed().isEmpty() || DrawsEveryCharacter(text, font), qPrintable(text));
        }
    }

    void eachFaceOfTheLayoutIsDrawnByItsSubstitute() {
        const char* faces[][3] = {
            {"cmdStart", "开始退出", kavrel::faces::Interface.standIn},  // the default font
            {"lblLetter", "KAVREL", kavrel::faces::TimesNewRoman.standIn},
            {"Text1", "正确次数", kavrel::faces::Song.standIn},
            {"Label1", "点击开始", kavrel::faces::FangSong.standIn},
            {"Text3", "程序", kavrel::faces::Li.standIn},
        };
        // Every run of each sample must come from the listed substitute family, compared without
        // regard to case.
        for (const auto& [control, sample, family] : faces) {
            const QList<QGlyphRun> runs = GlyphRuns(Text(sample), Find(*window_, control)->font());
            QVERIFY(!runs.isEmpty());
            for (const QGlyphRun& run : runs) {
                // fontconfig reports some families in lower case
                QCOMPARE(run.rawFont().familyName().toLower(), Text(family).toLower());
            }
        }
    }

    // The phases are recorded each time the form is shown, with repeats of the same phase dropped.
    // Of the four scripted letters, the first three make this trial and X opens the next one.
    void aCorrectTrialRunsThroughAndChainsIntoTheNext() {
        MainWindow& window = *window_;
        letters_->Append("KPBX");
        QStringList phases;
        connect(&window, &MainWindow::formShown, [&] {
            if (phases.isEmpty() || phases.last() != Phase(window)) {
                phases << Phase(window);
            }
        });
        QTest::mouseClick(Find(window, "cmdStart"), Qt::LeftButton);
        // Three letters at 500 ms each plus a 500 ms pause make 2000 ms, so the recall must not
        // begin a millisecond early.
        clock_->Advance(milliseconds{1999});
        QVERIFY(Phase(window) != "recall/3");
        clock_->Advance(milliseconds{1});
        QCOMPARE(Phase(window), QString("recall/3"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(window.lblLetter().Cell(i)->geometry(), CellRect(i, 100));
            QCOMPARE(window.lblLetter().Cell(i)->text(), QString());
        }

        QTest::keyClick(window.windowHandle(), Qt::Key_K);
        QCOMPARE(window.lblLetter().Cell(0)->text(), QStringLiteral("K"));
        // After one letter the bar moves to x 92, that is 22 + 70.
        QCOMPARE(Find(window, "linCursor")->geometry(), QRect(92, 110, 2, 30));
        Type(window, "pb");
        // A right answer counts at once and chains straight on: Start stays disabled, the bar is
        // hidden and the top row shrinks to one cell until the next letter appears 500 ms later.
        QCOMPARE(Find<QLineEdit>(window, "dui")->text(), QStringLiteral("1"));
        QVERIFY(!Find(window, "cmdStart")->isEnabled());
        QVERIFY(!Find(window, "linCursor")->isVisible());
        QCOMPARE(window.lblLetter().UpperBound(), 1);
        clock_->Advance(milliseconds{500});
        QVERIFY(window.lblLetter().Cell(0)->isVisible());
        QCOMPARE(window.lblLetter().Cell(0)->text(), QStringLiteral("X"));
        QCOMPARE(phases, (QStringList{"start/0", "start/1", "start/2", "start/3", "recall/3",
                                      "correct/0", "correct/1"}));
    }

    // Committed text (a phone's keyboard, an input method) counts once, where the focused control
    // takes text; one that does not has had the key too. The last letter deletes its own cell.
    void committedTextCountsOnceWhereItsControlTakesIt() {
        // Label1 and cell 0 are made to accept input-method text here, so that committed text
        // reaches them through the focus.
        MainWindow& window = *window_;
        Find(window, "Label1")->setAttribute(Qt::WA_InputMethodEnabled);
        window.lblLetter().Cell(0)->setAttribute(Qt::WA_InputMethodEnabled);
        letters_->Append("KPBX");
        QTest::mouseClick(Find(window, "cmdStart"), Qt::LeftButton);
        clock_->Advance(milliseconds{2000});
        QCOMPARE(Phase(window), QString("recall/3"));
        const auto commit = [](QWidget* control, const QString& text, const QString& preedit = {}) {
            QInputMethodEvent event(preedit, {});
            event.setCommitString(text);
            QApplication::sendEvent(control, &event);
        };
        // Label3 does not take input-method text, so a commit to it moves nothing.
        commit(Find(window, "Label3"), "k");
        QCOMPARE(window.trial().variables().InputPos, 0);
        commit(QApplication::focusWidget(), "k");
        // Text still being composed, with no commit, adds no letter.
        commit(QApplication::focusWidget(), {}, "p");
        QCOMPARE(window.lblLetter().Cell(0)->text(), QStringLiteral("K"));
        QCOMPARE(window.trial().variables().InputPos, 1);
        commit(Find(window, "Text4"), "p");
        // A commit to a text box outside the focus leaves the focus on the next letter cell.
        QCOMPARE(QApplication::focusWidget(), window.lblLetter().Cell(1));
        commit(QApplication::focusWidget(), "b");
        QCOMPARE(Find<QLineEdit>(window, "dui")->text(), QStringLiteral("1"));
    }

    // Option3 sets five letters, so the recall starts after 5 × 500 + 500 = 3000 ms. The script
    // has ten letters: KPBXZ for this trial and QRSTU for the next.
    void aWrongTrialShowsTheCorrectRowInRedAndEnterStartsTheNext() {
        MainWindow& window = *window_;
        letters_->Append("KPBXZQRSTU");
        QTest::mouseClick(Find(window, "Option3"), Qt::LeftButton);
        const QStringList textBoxes = InputMethodTakers(window);
        // Before the trial, six line edits accept input-method text; from Start until the verdict
        // none does.
        QCOMPARE(textBoxes.size(), 6);
        QTest::mouseClick(Find(window, "cmdStart"), Qt::LeftButton);
        // From Start until the verdict every letter is the trial's, not an input method's.
        QCOMPARE(InputMethodTakers(window), QStringList());
        QSignalSpy previewed(&window, &MainWindow::keyPreviewed);
        // Keys during the presentation reach the preview but fill no answer.
        Type(window, "kp");
        QCOMPARE(previewed.size(), 2);
        QVERIFY(window.trial().variables().TypedLetters.empty());
        clock_->Advance(milliseconds{3000});
        QCOMPARE(Phase(window), QString("recall/5"));

        // The answer goes in through whichever control has the focus; the box keeps its typing.
        auto* box = Find<QLineEdit>(window, "Text4");
        box->setFocus();
        QWidget* cursor = Find(window, "linCursor");
        // The bar starts at x 22 and moves 70 px with each letter typed. The painted row confirms
        // that the boxes and the bar are drawn there, not only placed.
        QCOMPARE(cursor->geometry(), QRect(22, 110, 2, 30));
        QCOMPARE(PaintedRow(window, 6), QString("bar box box box box -"));
        const QStringList painted{"box bar box box box", "box box bar box box",
                                  "box box box bar box", "box box box box bar"};
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(window.windowHandle(), "kpbx"[i]);
            QCOMPARE(cursor->geometry(), QRect(22 + 70 * (i + 1), 110, 2, 30));
            QCOMPARE(PaintedRow(window, 5), painted[i]);
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Backspace);
        // Backspace after four letters moves the bar back to 232, that is 22 + 70 × 3, and empties
        // cell 3.
        QCOMPARE(cursor->geometry(), QRect(232, 110, 2, 30));
        QCOMPARE(window.lblLetter().Cell(3)->text(), QString());
        // KPBXA against KPBXZ is wrong. The box with the focus ends with the typed keys, its last
        // x removed by the backspace.
        Type(window, "XA");
        QVERIFY(box->text().endsWith("kpbXA"));

        QCOMPARE(Find<QLabel>(window, "Label1")->text(), Text(kavrel::texts::WrongVerdict));
        QCOMPARE(Find<QLabel>(window, "Label3")->text(),
                 Text(kavrel::texts::CorrectSequenceHeading));
        QCOMPARE(Find<QLineEdit>(window, "cuo")->text(), QStringLiteral("1"));
        QVERIFY(!cursor->isVisible());
        // The top row keeps the answer given and the red row at top 220 shows the correct letters,
        // each drawn in red.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(window.lblLetter().Cell(i)->text(), QString("KPBXA"[i]));
            const QLabel* red = window.lblLetterWrong().Cell(i);
            QVERIFY(red->isVisible());
            QCOMPARE(red->geometry(), CellRect(i, 220));
            QCOMPARE(red->text(), QString("KPBXZ"[i]));
            QCOMPARE(red->palette().color(red->foregroundRole()), QColor(255, 0, 0));
        }
        auto* start = Find<QPushButton>(window, "cmdStart");
        QVERIFY(start->isEnabled());
        QCOMPARE(QApplication::focusWidget(), start);
        QCOMPARE(InputMethodTakers(window), textBoxes);

        QSignalSpy clicks(start, &QPushButton::clicked);
        // Return on the focused Start begins the next trial. Both rows drop back to one cell and
        // the red row hides, while the wrong count stays at 1.
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(window.lblLetterWrong().UpperBound(), 1);
        QCOMPARE(window.lblLetter().UpperBound(), 1);
        QVERIFY(!window.lblLetterWrong().Cell(0)->isVisible());
        QCOMPARE(Find<QLabel>(window, "Label3")->text(), QString());
        QCOMPARE(window.trial().variables().TargetLetters, std::vector<std::string>{"Q"});
        QCOMPARE(Find<QLineEdit>(window, "cuo")->text(), QStringLiteral("1"));

        // A window can be active with no control focused: the key that completes the next wrong
        // answer then hands the focus to Start and goes on to nothing else.
        clock_->Advance(milliseconds{3000});
        QCOMPARE(Phase(window), QString("recall/5"));
        Type(window, "qrst");
        QApplication::focusWidget()->clearFocus();
        QCOMPARE(QApplication::focusWidget(), nullptr);
        Type(window, "x");
        QCOMPARE(Find<QLineEdit>(window, "cuo")->text(), QStringLiteral("2"));
        QCOMPARE(QApplication::focusWidget(), Find(window, "cmdStart"));
    }

    // After Exit the window is hidden. A key and 700 ms of time then change nothing: the form and
    // ShowIndex stay as they were, and no form is shown and no key is previewed.
    void exitClosesTheWindowAndNothingRunsAfterwards() {
        MainWindow& window = *window_;
        letters_->Append("KPB");
        QTest::mouseClick(Find(window, "cmdStart"), Qt::LeftButton);
        QSignalSpy shown(&window, &MainWindow::formShown);
        QSignalSpy previewed(&window, &MainWindow::keyPreviewed);
        QTest::mouseClick(Find(window, "cmdExit"), Qt::LeftButton);
        QVERIFY(!window.isVisible());

        const kavrel::Form form = window.trial().form();
        QTest::keyClick(window.windowHandle(), Qt::Key_A);
        clock_->Advance(milliseconds{700});  // past the first letter's tick
        QVERIFY(window.trial().form() == form);
        QCOMPARE(window.trial().variables().ShowIndex, 0);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(previewed.size(), 0);
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
