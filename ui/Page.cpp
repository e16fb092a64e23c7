// SPDX-License-Identifier: GPL-3.0-or-later
#include "Page.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <QApplication>
#include <QGroupBox>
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
// What was last said to have the window's focus, and the window last shown (the main one, or the
// help box).
QPointer<QObject> focusSaid;
QPointer<QWidget> topShown;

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
    if (node.parent < 0) {
        element.call<void>("setAttribute", std::string("role"),
                           std::string(QApplication::activeModalWidget() ? "dialog" : "group"));
    }
    element.call<void>("setAttribute", std::string("data-press"), std::to_string(number));
    return element;
}

// What of a node can change while it stands: its name, value, state and place.
void Update(val element, const Node& node, const std::vector<Node>& nodes) {
    if (node.tag == "p") {
        element.set("textContent", Text(node.name));
    } else if (node.tag == "fieldset") {
        element["firstChild"].set("textContent", Text(node.name));
    } else {
        element.call<void>("setAttribute", std::string("aria-label"), Text(node.name));
    }
    if (node.tag == "input") {
        element.set("value", Text(node.value));
    }
    if (node.tag == "radio") {
        element.set("checked", node.checked);
    }
    if (node.tag == "button" || node.tag == "radio") {
        element.set("disabled", !node.enabled);
    }
    const QPoint origin = node.parent < 0 ? QPoint() : nodes[node.parent].place.topLeft();
    val style = element["style"];
    style.set("left", std::to_string(node.place.x() - origin.x()) + "px");
    style.set("top", std::to_string(node.place.y() - origin.y()) + "px");
    style.set("width", std::to_string(node.place.width()) + "px");
    style.set("height", std::to_string(node.place.height()) + "px");
}

void Press(int number) {
    if (number < 0 || number >= static_cast<int>(shown.size()) || shown[number].isNull()) {
        return;
    }
    if (const QPointer button = qobject_cast<QAbstractButton*>(shown[number])) {
        button->click();
        // Then the focus a click gives, so that the control is said as the click left it: a
        // chosen option with its state. The click may have closed the window or remade the copy.
        if (button && button->isEnabled() && (button->focusPolicy() & Qt::ClickFocus) != 0) {
            button->setFocus(Qt::MouseFocusReason);
        }
    } else if (auto* item = qobject_cast<QAction*>(shown[number])) {
        item->trigger();
    }
    // The keyboard goes back to the window, where keys reach the trial.
    TextField().call<void>("focus");
}

void Click(val event) {
    const val element = event["target"].call<val>("closest", std::string("[data-press]"));
    if (!element.isNull()) {
        Press(std::stoi(element.call<std::string>("getAttribute", std::string("data-press"))));
    }
}

EMSCRIPTEN_BINDINGS(kavrel_page) {
    emscripten::function("kavrelClick", &Click);
}

}  // namespace

void Show(const QWidget& window, bool takesLetters) {
    val mirror = Element("mirror");
    if (mirror.isNull()) {
        return;
    }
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

    // The same controls keep their elements, so that a screen reader keeps its place among
    // them; another set of controls (a cell more, the help box) makes the copy anew.
    std::string keys;
    for (const Node& node : nodes) {
        keys += std::to_string(reinterpret_cast<quintptr>(node.control)) + node.tag + ' ';
    }
    if (keys != shownKeys) {
        if (shownKeys.empty()) {
            mirror.call<void>("addEventListener", std::string("click"),
                              val::module_property("kavrelClick"));
        }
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

    // The help box is said as it opens, as a desktop's screen reader says a window that opens;
    // a control that takes the window's focus is said, unless the window's narrator, which says
    // the trial's lines and cells, moves it there.
    if (top != &window && top != topShown) {
        QStringList said;
        for (const Node& node : nodes) {
            said << node.name;
        }
        Say(said.join(' '));
    }
    topShown = top;
    val field = TextField();
    if (field.isNull()) {
        return;
    }
    QString focused;
    for (const Node& node : nodes) {
        if (node.control == QApplication::focusWidget()) {
            focused = node.name;
            if (node.control != focusSaid && node.tag != "p") {
                Say(Described(node));
            }
        }
    }
    focusSaid = QApplication::focusWidget();
    // The field, inside the page's application, holds the keyboard: a screen reader then leaves
    // every key to the window. It bears the name of the control with the window's focus.
    val keyboard = Element("keyboard");
    if (!keyboard.isNull() && !field["parentElement"].strictlyEquals(keyboard)) {
        keyboard.call<void>("appendChild", field);
    }
    field.call<void>("setAttribute", std::string("aria-label"), Text(focused));
    // Letters as typed, one by one: no word to complete or correct, capitals on the keys.
    field.set("autocomplete", std::string("off"));
    field.call<void>("setAttribute", std::string("autocorrect"), std::string("off"));
    field.set("autocapitalize", std::string("characters"));
    field.set("spellcheck", false);
    const bool asked = field["inputMode"].as<std::string>() == "text";
    field.set("inputMode", std::string(takesLetters ? "text" : "none"));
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
        field.call<void>("focus");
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
