/*
 * A data grid for time sheets whose columns named by the prefix plus a day number are styled by
 * that day of the set month; the stylers installed in the constructor send each cell and header to
 * cellStyle and titleStyle. Day cells go through a replaceable rule fed by the weekend and
 * inside-month tests, while other columns take the looks set per field. setMonth hides or restyles
 * the day columns when the month changes, and the frozen-columns helper adjusts each scroll.
 */
#include "timesheets/day_sheet_grid.h"

#include "data/dataset.h"
#include "timesheets/day_cells.h"
#include "timesheets/frozen_columns.h"

#include <QHeaderView>
#include <QScrollBar>

DaySheetGrid::DaySheetGrid(const QString& name, QWidget* parent, const QString& dayPrefix)
    : DBGrid(name, parent), prefix_(dayPrefix.toLower()) {
    // The default rule only reddens weekend cells, ignoring the value and whether the day is
    // inside the month.
    rule_ = [](std::optional<int>, int, bool weekend, bool) {
        CellStyle st;
        if (weekend)
            st.foreground = kWeekendRed;
        return st;
    };
    setCellStyler([this](const Dataset& ds, int row, const QString& field) { return cellStyle(ds, row, field); });
    setHeaderStyler([this](int section) { return titleStyle(section); });
}

void DaySheetGrid::setColumnLook(const QString& field, CellStyle title, CellStyle cells) {
    // Keys are lowercased so lookups match regardless of case, the same way dayOf compares the
    // prefix.
    looks_.insert(field.toLower(), {std::move(title), std::move(cells)});
    gridModel().restyle();
}

int DaySheetGrid::dayOf(const QString& field) const {
    const QString f = field.toLower();
    // With prefix "d": "D05" gives 5, while "d32" and "dx" give 0, so only 1..31 count as days.
    if (!f.startsWith(prefix_))
        return 0;
    bool ok = false;
    const int d = f.mid(prefix_.size()).toInt(&ok);
    return ok && d >= 1 && d <= 31 ? d : 0;
}

int DaySheetGrid::columnOf(const QString& field) const {
    const auto& cols = gridModel().columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        if (cols[static_cast<size_t>(i)].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DaySheetGrid::freezeColumns(std::vector<int> left, std::vector<int> right) {
    // Replacing the frozen columns deletes the previous helper, which the grid owns through this
    // pointer.
    delete frozen_;
    frozen_ = new FrozenColumns(*this, std::move(left), std::move(right));
}

void DaySheetGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The scroll position is taken before scrolling, so the helper can keep the frozen columns in
    // view relative to it.
    const int before = horizontalScrollBar()->value();
    DBGrid::scrollTo(index, hint);
    if (frozen_)
        frozen_->keepInView(index, before);
}

void DaySheetGrid::setMonth(int month, int year) {
    month_ = month;
    year_ = year;
    const auto& cols = gridModel().columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const int d = dayOf(cols[static_cast<size_t>(i)].field);
        if (d == 0)
            continue;
        const bool inside = isInsideMonth(d, month, year);
        // Only day columns are touched; with Hide, days the month lacks (such as the 31st in
        // April) are hidden and the others shown again, then restyle repaints the colours.
        setColumnHidden(i, outside_ == OutsideDays::Hide && !inside);
    }
    gridModel().restyle();
}

CellStyle DaySheetGrid::cellStyle(const Dataset& ds, int row, const QString& field) const {
    const int d = dayOf(field);
    if (d == 0) {
        const auto it = looks_.constFind(field.toLower());
        return it == looks_.constEnd() ? CellStyle{} : it->second;
    }
    const QVariant v = ds.valueAt(row, field);
    // A null value stays empty, so the rule can tell an empty cell from 0 hours.
    const std::optional<int> value = v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
    return rule_(value, d, isWeekendDay(d, month_, year_), isInsideMonth(d, month_, year_));
}

CellStyle DaySheetGrid::titleStyle(int section) const {
    const auto& cols = gridModel().columns();
    if (section < 0 || section >= static_cast<int>(cols.size()))
        return {};
    const QString& field = cols[static_cast<size_t>(section)].field;
    const int d = dayOf(field);
    if (d == 0) {
        const auto it = looks_.constFind(field.toLower());
        return it == looks_.constEnd() ? CellStyle{} : it->first;
    }
    CellStyle st;
    // Day titles are bold in the header's own font, then coloured red or silver by dayTitle.
    QFont f = horizontalHeader()->font();
    f.setBold(true);
    st.font = f;
    switch (dayTitle(isWeekendDay(d, month_, year_), isInsideMonth(d, month_, year_))) {
    case DayTitle::Red: st.foreground = kWeekendRed; break;
    case DayTitle::Silver: st.foreground = kSilver; break;
    case DayTitle::Normal: break;
    }
    return st;
}
