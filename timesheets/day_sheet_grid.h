#pragma once
// A data grid of a month's days: columns d1..d31 (or another prefix) coloured by the month — days
// off in red, days after the month's end hidden or greyed — plus per-column title and cell looks
// for the other columns. The time sheets and the household windows show their months with it.
#include "app/db_grid.h"

#include <QHash>
#include <functional>
#include <optional>

class FrozenColumns;

class DaySheetGrid : public DBGrid {
    Q_OBJECT
public:
    enum class OutsideDays { Hide, Grey };
    // Look of a day cell: its hours (empty: no value), the day number, day off, inside the month.
    using DayCellRule = std::function<CellStyle(std::optional<int> value, int day, bool weekend, bool insideMonth)>;

    explicit DaySheetGrid(const QString& name, QWidget* parent = nullptr,
                          const QString& dayPrefix = QStringLiteral("d"));

    void setOutsideDays(OutsideDays mode) { outside_ = mode; }
    // Default: red text on days off.
    void setDayCellRule(DayCellRule rule) { rule_ = std::move(rule); }
    // Title and cell look of a column that is not a day column.
    void setColumnLook(const QString& field, CellStyle title, CellStyle cells);

    // Colours the day columns for the month; with OutsideDays::Hide the days the month lacks are hidden.
    void setMonth(int month, int year);
    int month() const { return month_; }
    int year() const { return year_; }
    // Day number of a field of this grid (1..31), 0 when it is not a day column.
    int dayOf(const QString& field) const;
    // Column number of a field, -1 when absent.
    int columnOf(const QString& field) const;
    // Keeps the columns given in view at the left and the right while the days scroll.
    void freezeColumns(std::vector<int> left, std::vector<int> right);
    const FrozenColumns* frozenColumns() const { return frozen_; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    CellStyle cellStyle(const Dataset& ds, int row, const QString& field) const;
    CellStyle titleStyle(int section) const;

    QString prefix_;
    OutsideDays outside_ = OutsideDays::Hide;
    DayCellRule rule_;
    QHash<QString, std::pair<CellStyle, CellStyle>> looks_; // lower-case field -> (title, cells)
    int month_ = 1;
    int year_ = 2000;
    FrozenColumns* frozen_ = nullptr;
};
