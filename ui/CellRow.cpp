// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellRow.h"

#include <QLabel>
#include <algorithm>

#include "Controls.h"

namespace kavrel {

// Brings the widgets in step with the form's row: cell 0 is never cloned or deleted here, and each
// other loaded element gets a clone of cell 0.
void CellRow::Show(const ControlArray& row) {
    // The larger bound, so that widgets past the row's end are deleted too: 8 widgets and a row of
    // 5 visit indices 1 to 7.
    const int bound = std::max(UpperBound(), row.UpperBound());
    cells_.resize(bound, nullptr);
    for (int i = 1; i < bound; ++i) {
        if (row.IsLoaded(i) && cells_[i] == nullptr) {
            cells_[i] = CloneCell(cells_[0]);
        } else if (!row.IsLoaded(i) && cells_[i] != nullptr) {
            delete cells_[i];
            cells_[i] = nullptr;
        }
    }
    // Slot 0 always stays, to be cloned next time.
    while (cells_.size() > 1 && cells_.back() == nullptr) {
        cells_.pop_back();
    }
    for (int i = 0; i < UpperBound(); ++i) {
        if (QLabel* cell = cells_[i]) {
            const LetterCell& shown = row[i];
            cell->setText(QString::fromStdString(shown.Caption));
            cell->move(shown.Left, shown.Top);
            cell->setVisible(shown.Visible);
        }
    }
}

QLabel* CellRow::Cell(int index) const {
    return index >= 0 && index < UpperBound() ? cells_[index] : nullptr;
}

int CellRow::IndexOf(const QWidget* widget) const {
    const auto found = std::find(cells_.begin(), cells_.end(), widget);
    // A null widget gives -1, even where a slot holds null.
    return widget != nullptr && found != cells_.end() ? static_cast<int>(found - cells_.begin())
                                                      : -1;
}

}  // namespace kavrel
