// SPDX-License-Identifier: GPL-3.0-or-later
#include "Narrator.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include "StoredLayout.h"
#ifdef Q_OS_WASM
#include "Page.h"
#endif
#if QT_CONFIG(accessibility)
#include <QAccessible>
#endif

namespace kavrel {

namespace {

// What assistive technology calls a control of the stored layout.
QString StoredAccessibleName(const char* control) {
    const ControlSpec& spec = StoredControl(control);
    return QString::fromUtf8(spec.accessibleName != nullptr ? spec.accessibleName : spec.caption);
}

}  // namespace

void Narrator::BeforeShowing(const Form& form) {
    QWidget* focused = window_.focusWidget();
    const int cell = widgets_.lblLetter.IndexOf(focused);
    const bool leaving =
        (focused == widgets_.cmdStart && !form.cmdStart.Enabled) ||
        (cell >= 0 && (!form.lblLetter.IsLoaded(cell) || !form.lblLetter[cell].Visible));
    if (leaving) {
        Tell(form, widgets_.Label1);
    }
}

void Narrator::AfterShowing(const Form& form) {
    if (form.cmdStart.FocusRequests != shownFocusRequests_) {
        shownFocusRequests_ = form.cmdStart.FocusRequests;
        Tell(form, widgets_.cmdStart);
    }
    QWidget* focused = window_.focusWidget();
    Tell(form, IsParked(focused) ? LatestStep(form) : focused);
    typed_.clear();
}

void Narrator::Typed(const Form& form, char32_t key) {
    const bool letter = (key >= U'a' && key <= U'z') || (key >= U'A' && key <= U'Z');
    typed_ = form.tmrCursor.Enabled() && letter ? QString(QChar(key)).toUpper() : QString();
}

void Narrator::AfterHelp(const Form& form, QWidget* control) {
    // The closed box hands the keyboard back to the window's focus, which can still be the menu
    // bar that opened it (it had nothing to give it back to when the window was not yet
    // active), or a step of the trial that has moved on meanwhile.
    const bool usable = control != widgets_.cmdStart || form.cmdStart.Enabled;
    if (control != nullptr && qobject_cast<QMenuBar*>(control) == nullptr && !IsParked(control) &&
        usable) {
        control->setFocus();
    } else {
        Tell(form, form.cmdStart.Enabled ? widgets_.cmdStart : LatestStep(form));
    }
}

bool Narrator::IsParked(const QWidget* focused) const {
    return focused == widgets_.Label1 || widgets_.lblLetter.IndexOf(focused) >= 0;
}

QWidget* Narrator::LatestStep(const Form& form) const {
    for (int i = form.lblLetter.UpperBound() - 1; i >= 0; --i) {
        if (form.lblLetter.IsLoaded(i) && form.lblLetter[i].Visible &&
            !form.lblLetter[i].Caption.empty()) {
            return widgets_.lblLetter.Cell(i);
        }
    }
    return widgets_.Label1;
}

QStringList Narrator::Readout(const Form& form) const {
    QStringList row;
    for (int i = 0; i < form.lblLetterWrong.UpperBound(); ++i) {
        if (form.lblLetterWrong.IsLoaded(i) && form.lblLetterWrong[i].Visible) {
            row << QString::fromStdString(form.lblLetterWrong[i].Caption);
        }
    }
    const auto count = [](const char* counter, const std::string& value) {
        return value.empty() ? QString()
                             : StoredAccessibleName(counter) + ' ' + QString::fromStdString(value);
    };
    return {QString::fromStdString(form.Label1), QString::fromStdString(form.Label3), row.join(' '),
            count("dui", form.dui), count("cuo", form.cuo)};
}

void Narrator::Tell(const Form& form, QWidget* target) {
    const bool moves = target != window_.focusWidget();
    const QStringList readout = Readout(form);
    QStringList news;
    for (qsizetype i = 0; i < readout.size(); ++i) {
        const bool saidByFocus = i == 0 && moves && target == widgets_.Label1;
        if (readout[i] != told_.value(i) && !readout[i].isEmpty() && !saidByFocus) {
            news << readout[i];
        }
    }
    told_ = readout;
    if (target == nullptr || (!moves && news.isEmpty())) {
        return;
    }

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // This Qt has no announcement: the news goes with the focus, after the name of the object
    // that receives it (a screen reader says a label's name but not its description): Label1's
    // line, a cell's letter, Start's caption.
    if (renamed_ != nullptr) {
        renamed_->setAccessibleName({});
        renamed_ = nullptr;
    }
    if (moves && !news.isEmpty()) {
        renamed_ = target;
        target->setAccessibleName(OwnName(form, target) + ' ' + news.join(' '));
    }
#endif
    if (moves) {
        target->setFocus();
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) && QT_CONFIG(accessibility)
    if (!news.isEmpty()) {
        QAccessibleAnnouncementEvent announcement(target, news.join(' '));
        QAccessible::updateAccessibility(&announcement);
    }
#endif
#ifdef Q_OS_WASM
    // A screen reader in a browser reads the page, where the window's focus is no focus: the
    // page's live region says what the focus would have said of a line or a cell (the page says
    // any other control that takes the focus itself), and the news after it. A screen reader
    // says what the region gives in turn, never cut short as by a focus that moves on (as the
    // desktop's first letter cuts it): the line a row starts on, the verdict that chains into it
    // among them, would hold each of its letters back.
    const bool lettersComing = form.Timer1.Enabled() && target == widgets_.Label1;
    if (moves && IsParked(target) && !lettersComing) {
        news.prepend(OwnName(form, target));
    }
    // The letter that completed the answer shows in no cell before the verdict.
    if (!typed_.isEmpty() && news.value(0) != typed_) {
        news.prepend(typed_);
    }
    typed_.clear();
    page::Say(news.join(' '));
#endif
}

QString Narrator::OwnName(const Form& form, const QWidget* target) const {
    const int cell = widgets_.lblLetter.IndexOf(target);
    return target == widgets_.Label1 ? QString::fromStdString(form.Label1)
           : cell >= 0               ? QString::fromStdString(form.lblLetter[cell].Caption)
                                     : StoredAccessibleName("cmdStart");
}

}  // namespace kavrel
