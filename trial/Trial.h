// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the window's design, kept as they were, so that one name means one thing in the
// trial, the window and the tests (ui/StoredLayout.h lays the controls out):
//   frmMain           the main window; Form_Load readies it, Form_KeyPress gets each typed key
//   cmdStart          开  始: cmdStart_Click starts a trial; cmdExit, 退  出, ends the program
//   帮助              the menu item that opens the help box
//   Label1, Label3    the instruction or verdict line; the heading over the correct row
//   lblLetter         the row of letter cells; lblLetterWrong, the correct row in red under it
//   linCursor         the cursor bar in the recall; PlaceCursor moves it to cell InputPos
//   dui, cuo          the counters of right and wrong answers (pinyin: 对 right, 错 wrong)
//   Text1..Text4      text boxes: the counters' captions, the title, the hint to read 帮助
//   Frame1, Frame2    the groups of option buttons: letters per row, display time
//   Option1..Option9  3 to 8 letters (Option1..Option6); 0.5, 1 or 1.5 s (Option7..Option9)
//   Timer1            ticks once per display time and shows the next letter
//   Timer2            ticks once, 500 ms after the last letter: blanks the row, starts the recall
//   tmrCursor         blinks linCursor while the answer is typed
//   LetterCount       letters per row; InputPos, the cell the next typed letter goes to
//   TargetLetters     the letters shown; TypedLetters, the letters typed back
//   ExtraLabelCount   the cells after the first that a wrong answer left in both rows
//   CorrectCount      the right answers, shown in dui; WrongCount, the wrong ones, in cuo
//   ShowIndex         the presentation's count of letters shown
//
// The phases of the cycle, by the timers that run (tests/explore_test.cpp holds every state it
// reaches to this table):
//   phase                                 Timer1  Timer2  tmrCursor  cmdStart
//   idle, before the first trial          off     off     off        enabled, focused
//   presentation                          on      off     off        disabled
//   pause after the last letter (500 ms)  off     on      off        disabled
//   recall                                off     off     on         disabled
//   idle after a wrong answer             off     off     off        enabled, focused
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Form.h"
#include "RandomSource.h"
#include "Timer.h"

namespace kavrel {

struct TrialVariables {
    int LetterCount = 0;
    int InputPos = 0;
    std::vector<std::string> TargetLetters;
    std::vector<std::string> TypedLetters;
    int ExtraLabelCount = 0;
    // Wide enough that no user can ever run them over.
    std::int64_t CorrectCount = 0;
    std::int64_t WrongCount = 0;
    // Letters of the running presentation shown so far; 0 whenever Timer1 is off.
    int ShowIndex = 0;
    // A letter count chosen while the running trial could not take it; it applies as soon as
    // the trial is judged.
    std::optional<int> PendingLetterCount;

    bool operator==(const TrialVariables&) const = default;
};

// The trial state of the main window and the handlers of the trial cycle. It knows nothing of
// widgets: it changes a Form, which the window shows, and its timers tick when time is advanced.
class Trial {
public:
    explicit Trial(RandomSource& random) : random_(random) {}

    void Form_Load();
    void cmdStart_Click();
    // Option1_Click .. Option9_Click, by the button's number.
    void Option_Click(int number);
    // Every character key typed in the window, whichever control has the focus.
    void Form_KeyPress(char32_t key);

    void Timer1_Timer();
    void Timer2_Timer();
    void tmrCursor_Timer();

    // Delivers every tick due up to `now`, in order, each at its own deadline; a timer held up
    // for a whole interval or more ticks once, at `now`, and keeps its beat from there.
    void AdvanceTo(Time now);
    // The deadline of the next tick, if any timer runs.
    std::optional<Time> NextDue() const;
    Time Now() const { return now_; }

    const Form& form() const { return form_; }
    const TrialVariables& variables() const { return vars_; }

    // Told of every load and unload in either row of cells (true for lblLetterWrong).
    void SetCellListener(std::function<void(bool wrongRow, int index, bool loaded)> listener);

private:
    bool LetterCountChangeIsSafe(int count) const;
    std::string RandomLetter();
    void PlaceCursor();
    void Evaluate();
    void ApplyPendingLetterCount();

    RandomSource& random_;
    Form form_;
    TrialVariables vars_;
    Time now_{};
};

}  // namespace kavrel
