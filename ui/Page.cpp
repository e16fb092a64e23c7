// SPDX-License-Identifier: GPL-3.0-or-later
#include "Page.h"

#include <emscripten/bind.h>
#include <emscripten/em_js.h>
#include <emscripten/val.h>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "StoredLayout.h"

namespace kavrel::page {

namespace {

using emscripten::val;

// One control as the page's copy shows it.
struct Node {
    QObject* control;
    std::string tag;  // the HTML element that behaves as the control does
    QString name;
    QString value;
    QRect place;  // on the page
    int parent;   // the node it lies in, or -1
    bool checked = false;
    bool enabled = true;
};

// The controls the copy last showed, by the number its elements carry: what a press there
// presses.
std::vector<QPointer<QObject>> shown;
std::vector<val> shownElements;
std::string shownKeys;
// What was last said to have the window's focus and how, the window last shown (the main one, or
// the help box), and the control whose copy had the page's focus as the help box opened (none: the
// keyboard's field).
QPointer<QObject> focusSaid;
QString focusDescribed;
QPointer<QWidget> topShown;
QPointer<QObject> focusBeforeHelp;

val Element(const char* id) {
    return val::global("document").call<val>("getElementById", std::string(id));
}

// The text field Qt for the browser keeps the keyboard in, where Qt puts it or in #keyboard.
val TextField() {
    return val::global("document")
        .call<val>("querySelector", std::string("body > input, #keyboard > input"));
}

val Text(const QString& text) {
    return val(text.toStdString());
}

// Writes only what differs: a screen reader hears of each write, though it changes nothing, and
// the copy is written each time the window shows a step.
void Put(val object, const char* property, const val& value) {
    if (!object[property].strictlyEquals(value)) {
        object.set(property, value);
    }
}

// The page's focus as asked for, past the guard that Wire() puts on the keyboard's field.
void Focus(val element) {
    val::global("HTMLElement")["prototype"]["focus"].call<void>("call", element);
}

// clang-format off
// Once, for the page: presses and keys on the copy go to Click() and Key(). A pointer on the copy
// goes on to the window beneath it: the copy answers hit tests, so that exploring by touch finds
// each control where the window shows it, while a plain tap or click still acts on the window
// (which takes the pointer from there on), and the click that ends it is not the copy's. Qt
// hands its text field the page's focus whenever the window's focus moves: while a reader is in
// the copy, the focus stays where they put it, and a focus that lands on Qt's canvas, which no
// screen reader can read, goes back. A paste is typed as a phone's keyboard types: Qt would
// refuse it, and take its own clipboard's text.
EM_JS(void, Wire, (), {
    const mirror = document.getElementById("mirror");
    const field = () => document.querySelector("#keyboard > input");
    mirror.addEventListener("click", Module.kavrelClick);
    mirror.addEventListener("keydown", Module.kavrelKey);
    let pointed = false;
    for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel"]) {
        mirror.addEventListener(type, event => {
            const root = document.getElementById("screen").firstElementChild?.shadowRoot;
            const under = root?.elementsFromPoint(event.clientX, event.clientY)
                .find(element => root.contains(element));
            if (!under) return;
            event.preventDefault();
            pointed = type === "pointerdown";
            under.dispatchEvent(new PointerEvent(type, event));
        });
    }
    for (const type of ["click", "keydown"]) {
        addEventListener(type, event => {
            if (pointed && type === "click") event.stopImmediatePropagation();
            pointed = false;
        }, true);
    }
    document.getElementById("screen").addEventListener("focusin", event =>
        (event.relatedTarget?.closest("#mirror") ? event.relatedTarget : field())?.focus());
    Module.kavrelGuard = input => {
        input.focus = options => document.activeElement?.closest("#mirror") ||
            HTMLElement.prototype.focus.call(input, options);
    };
    addEventListener("paste", event => {
        event.stopImmediatePropagation();
        const data = event.clipboardData?.getData("text");
        if (data) field()?.dispatchEvent(new InputEvent("input", {inputType: "insertText", data}));
    }, true);
    addEventListener("input", event =>
        event.inputType === "insertFromPaste" && event.stopImmediatePropagation(), true);
});
// clang-format on

QString NameOf(const QWidget& widget, const QString& ownText) {
    for (const ControlSpec& spec : StoredControls) {
        if (widget.objectName() == QLatin1String(spec.name) && AccessibleNameOf(spec) != nullptr) {
            return QString::fromUtf8(AccessibleNameOf(spec));
        }
    }
    return ownText;
}

// The controls of `top` a screen reader reaches, each after the one it lies in.
void Collect(QWidget& top, std::vector<Node>& nodes) {
    const int window = static_cast<int>(nodes.size());
    nodes.push_back({&top, "div", top.windowTitle(), {}, top.frameGeometry(), -1});
    std::map<const QWidget*, int> indexOf{{&top, window}};
    for (QWidget* widget : top.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&top)) {
            continue;
        }
        int parent = window;
        for (QWidget* up = widget->parentWidget(); up != &top; up = up->parentWidget()) {
            if (indexOf.count(up) != 0) {
                parent = indexOf[up];
                break;
            }
        }
        const QRect place(widget->mapToGlobal(QPoint()), widget->size());
        Node node{widget, "", {}, {}, place, parent, false, widget->isEnabled()};
        if (auto* option = qobject_cast<QRadioButton*>(widget)) {
            node.tag = "radio";
            node.name = NameOf(*option, option->text());
            node.checked = option->isChecked();
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            node.tag = "button";
            node.name = NameOf(*button, button->text());
        } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            node.tag = "input";
            node.value = box->text();
            // A box that counts is named with its count: a screen reader may read a name in
            // place of a value of one character.
            node.name = NameOf(*box, node.value);
            if (node.name != node.value && !node.value.isEmpty()) {
                node.name += ' ' + node.value;
            }
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            node.tag = "p";
            node.name = label->text();
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            node.tag = "fieldset";
            node.name = frame->title();
        } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            for (QAction* item : bar->actions()) {
                const QRect itemPlace = bar->actionGeometry(item);
                nodes.push_back({item,
                                 "button",
                                 item->text(),
                                 {},
                                 itemPlace.translated(bar->mapToGlobal(QPoint())),
                                 window});
            }
            continue;
        } else {
            continue;
        }
        indexOf[widget] = static_cast<int>(nodes.size());
        nodes.push_back(node);
    }
}

// The nodes in reading order, rows from top to bottom, each from left to right; a node still
// comes after the one it lies in, which is above it or level with it.
std::vector<Node> InReadingOrder(const std::vector<Node>& nodes) {
    std::vector<int> order(nodes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::pair(nodes[a].place.y(), nodes[a].place.x()) <
               std::pair(nodes[b].place.y(), nodes[b].place.x());
    });
    std::vector<int> placeOf(nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        placeOf[order[i]] = static_cast<int>(i);
    }
    std::vector<Node> ordered;
    for (int index : order) {
        ordered.push_back(nodes[index]);
        if (ordered.back().parent >= 0) {
            ordered.back().parent = placeOf[ordered.back().parent];
        }
    }
    return ordered;
}

// What a screen reader says of a control that takes the window's focus.
QString Described(const Node& node) {
    if (node.tag == "button") {
        return node.name + QStringLiteral(" 按钮");
    }
    if (node.tag == "radio") {
        return node.name +
               (node.checked ? QStringLiteral(" 单选钮 已选中") : QStringLiteral(" 单选钮 未选中"));
    }
    return node.name;
}

// The element of a node, made anew: what it is never changes while the node stands.
val Make(const Node& node, int number) {
    val document = val::global("document");
    const bool radio = node.tag == "radio";
    val element = document.call<val>("createElement", radio ? std::string("input") : node.tag);
    if (radio) {
        element.set("type", std::string("radio"));
        // Option buttons of one frame are one group, as a screen reader walks them.
        element.set("name", "group" + std::to_string(node.parent));
    }
    if (node.tag == "input") {
        element.set("readOnly", true);
    }
    if (node.tag == "fieldset") {
        element.call<void>("appendChild",
                           document.call<val>("createElement", std::string("legend")));
    }
    if (node.parent < 0 && QApplication::activeModalWidget() != nullptr) {
        element.call<void>("setAttribute", std::string("role"), std::string("dialog"));
        element.call<void>("setAttribute", std::string("aria-modal"), std::string("true"));
        element.set("tabIndex", -1);
    } else if (node.parent < 0) {
        element.call<void>("setAttribute", std::string("role"), std::string("group"));
    }
    element.call<void>("setAttribute", std::string("data-press"), std::to_string(number));
    return element;
}

// What of a node can change while it stands: its name, value, state and place.
void Update(val element, const Node& node, const std::vector<Node>& nodes) {
    if (node.tag == "p") {
        Put(element, "textContent", Text(node.name));
    } else if (node.tag == "fieldset") {
        Put(element["firstChild"], "textContent", Text(node.name));
    } else {
        Put(element, "ariaLabel", Text(node.name));
    }
    if (node.tag == "input") {
        Put(element, "value", Text(node.value));
    }
    if (node.tag == "radio") {
        Put(element, "checked", val(node.checked));
    }
    if (node.tag == "button" || node.tag == "radio") {
        Put(element, "disabled", val(!node.enabled));
    }
    const QPoint origin = node.parent < 0 ? QPoint() : nodes[node.parent].place.topLeft();
    const auto pixels = [](int length) { return val(std::to_string(length) + "px"); };
    val style = element["style"];
    Put(style, "left", pixels(node.place.x() - origin.x()));
    Put(style, "top", pixels(node.place.y() - origin.y()));
    Put(style, "width", pixels(node.place.width()));
    Put(style, "height", pixels(node.place.height()));
}

void Press(int number) {
    if (number < 0 || number >= static_cast<int>(shown.size()) || shown[number].isNull()) {
        return;
    }
    if (const QPointer button = qobject_cast<QAbstractButton*>(shown[number])) {
        // The focus as the mouse's press gives it, then the click as its release does: 开  始
        // hands the focus to the trial's lines only from itself.
        if (button->isEnabled() && (button->focusPolicy() & Qt::ClickFocus) != 0) {
            button->setFocus(Qt::MouseFocusReason);
        }
        if (button) {
            button->click();
        }
    } else if (auto* item = qobject_cast<QAction*>(shown[number])) {
        item->trigger();
    }
}

// The number of the copy's control that `target` lies in, or -1.
int NumberOf(val target) {
    const val element =
        target.isNull() ? target : target.call<val>("closest", std::string("#mirror [data-press]"));
    return element.isNull()
               ? -1
               : std::stoi(element.call<std::string>("getAttribute", std::string("data-press")));
}

void Click(val event) {
    const int number = NumberOf(event["target"]);
    if (number >= 0) {
        Press(number);
    }
}

// Enter presses a copied button here, where Firefox would not click it; Escape closes the help box
// from its copy too, as it does from the box.
void Key(val event) {
    const std::string key = event["key"].as<std::string>();
    if (key == "Enter" && event["target"]["tagName"].as<std::string>() == "BUTTON") {
        event.call<void>("preventDefault");
        Press(NumberOf(event["target"]));
    } else if (QWidget* box = QApplication::activeModalWidget();
               box != nullptr && key == "Escape") {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    }
}

EMSCRIPTEN_BINDINGS(kavrel_page) {
    emscripten::function("kavrelClick", &Click);
    emscripten::function("kavrelKey", &Key);
}

}  // namespace

void Show(const QWidget& window, bool takesLetters) {
    val mirror = Element("mirror");
    if (mirror.isNull()) {
        return;
    }
    [[maybe_unused]] static const bool wired = (Wire(), true);
    // While the help box is open it alone takes presses, as it alone takes clicks.
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr) {
        top = const_cast<QWidget*>(&window);
    }
    std::vector<Node> nodes;
    if (top->isVisible()) {
        Collect(*top, nodes);
    }
    nodes = InReadingOrder(nodes);
    const val document = val::global("document");
    const int active = shownKeys.empty() ? -1 : NumberOf(document["activeElement"]);
    const QPointer<QObject> activeControl = active >= 0 ? shown[active] : nullptr;

    // The same controls keep their elements, so that a screen reader keeps its place among
    // them; another set of controls (a cell more, the help box) makes the copy anew.
    std::string keys;
    for (const Node& node : nodes) {
        keys += std::to_string(reinterpret_cast<quintptr>(node.control)) + node.tag + ' ';
    }
    if (keys != shownKeys) {
        mirror.call<void>("replaceChildren");
        shown.clear();
        shownElements.clear();
        for (const Node& node : nodes) {
            shownElements.push_back(Make(node, static_cast<int>(shown.size())));
            shown.emplace_back(node.control);
            (node.parent < 0 ? mirror : shownElements[node.parent])
                .call<void>("appendChild", shownElements.back());
        }
        shownKeys = keys;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Update(shownElements[i], nodes[i], nodes);
    }

    val field = TextField();
    if (field.isNull()) {
        return;
    }
    // The field holds the keyboard, named after the window whose keys it takes. A screen reader
    // is in its focus mode there, and leaves the keys to the window.
    Put(field, "ariaLabel", Text(window.windowTitle()));
    val keyboard = Element("keyboard");
    if (!keyboard.isNull() && !field["parentElement"].strictlyEquals(keyboard)) {
        keyboard.call<void>("appendChild", field);
        val::module_property("kavrelGuard")(field);
        // Moved, it lost the focus that Qt gave it, to Qt's own elements.
        field.call<void>("focus");
    }

    const auto elementOf = [&](const QObject* control) {
        const auto at = std::find(shown.begin(), shown.end(), control);
        return at == shown.end() ? val::null() : shownElements[at - shown.begin()];
    };
    // The help box is a dialog that takes the page's focus as it opens, on the control with the
    // box's focus, and is said, as a desktop's screen reader says a window that opens; the focus
    // goes back to where it was once the box is closed.
    if (top != &window && top != topShown) {
        focusBeforeHelp = activeControl;
        const val focused = elementOf(QApplication::focusWidget());
        Focus(focused.isNull() ? shownElements.front() : focused);
        QStringList said;
        for (const Node& node : nodes) {
            said << node.name;
        }
        Say(said.join(' '));
    } else if (top == &window && topShown != nullptr && topShown != &window) {
        const val before = elementOf(focusBeforeHelp);
        Focus(before.isNull() ? field : before);
    }
    topShown = top;
    // A control that takes the window's focus is said, and again as a click changes it (a chosen
    // option with its state), unless the window's narrator, which says the trial's lines and
    // cells, moves it there, or the page's focus is on its copy, which the screen reader says.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].control != QApplication::focusWidget() || nodes[i].tag == "p") {
            continue;
        }
        const QString described = Described(nodes[i]);
        if ((nodes[i].control != focusSaid || described != focusDescribed) &&
            !shownElements[i].strictlyEquals(document["activeElement"])) {
            Say(described);
        }
        focusDescribed = described;
    }
    focusSaid = QApplication::focusWidget();
    // Letters as typed, one by one: no word to complete or correct, capitals on the keys.
    Put(field, "autocomplete", val("off"));
    if (field.call<val>("getAttribute", std::string("autocorrect")).isNull()) {
        field.call<void>("setAttribute", std::string("autocorrect"), std::string("off"));
    }
    Put(field, "autocapitalize", val("characters"));
    Put(field, "spellcheck", val(false));
    const bool asked = field["inputMode"].as<std::string>() == "text";
    Put(field, "inputMode", val(takesLetters ? "text" : "none"));
    if (takesLetters && !asked) {
        // Focused afresh within the press that started the trial, which a phone needs before it
        // shows its keyboard; placed at the cells, which a browser then keeps in view above it.
        for (const Node& node : nodes) {
            if (node.control->objectName() == QLatin1String("lblLetter")) {
                field["style"].set("left", std::to_string(node.place.x()) + "px");
                field["style"].set("top", std::to_string(node.place.y()) + "px");
                break;
            }
        }
        field.call<void>("blur");
        Focus(field);
    }
}

void Say(const QString& text) {
    val spoken = Element("spoken");
    if (spoken.isNull() || text.isEmpty()) {
        return;
    }
    // Each utterance a paragraph of its own, so that the same words twice are said twice.
    val line = val::global("document").call<val>("createElement", std::string("p"));
    line.set("textContent", Text(text));
    spoken.call<void>("appendChild", line);
    while (spoken["childElementCount"].as<int>() > 3) {
        spoken["firstElementChild"].call<void>("remove");
    }
}

}  // namespace kavrel::page
