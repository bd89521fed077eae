#pragma once
// Grouping of ordered rows by nested keys: where each group begins and ends, and running sums that
// restart with a group. The report engine's group bands and the grouped grids both stand on it, so
// a grid and a printed report of the same rows agree on their groups and totals.

#include "data/decimal.h"

#include <QString>
#include <functional>
#include <vector>

namespace grouping {

// What happens at one row, level 0 being the outermost group.
struct RowBreak {
    // The outermost level whose group begins at this row (every inner level begins too);
    // the number of levels when no group begins here.
    int opens = 0;
    // The outermost level whose group ends with this row (every inner level ends too);
    // the number of levels when no group ends here.
    int closes = 0;
};

// Key of a row at a level. A group at a level runs while its key and every outer key stay the
// same: a change of an outer key ends the inner groups as well, even when their keys repeat.
using KeyOf = std::function<QString(int row, int level)>;

// One break per row, for rows in their given order (rows are not sorted here).
std::vector<RowBreak> groupBreaks(int rowCount, int levels, const KeyOf& key);

// A group with its first and last row.
struct GroupSpan {
    int level = 0;
    int first = 0;
    int last = 0;
};
// Every group, in the order its header comes: by first row, outer levels before inner ones.
std::vector<GroupSpan> groupSpans(const std::vector<RowBreak>& breaks, int levels);

// Running sums of several columns at several levels, in exact decimals. A row's value is added at
// every level; reset(level) starts that level afresh (a group footer has been shown). A level that
// is never reset totals all rows.
class RunningSums {
public:
    RunningSums(int levels, int columns);
    void add(int column, const Decimal& value);
    const Decimal& value(int level, int column) const { return sums_[index(level, column)]; }
    void reset(int level);
    int levels() const { return levels_; }
    int columns() const { return columns_; }

private:
    size_t index(int level, int column) const { return static_cast<size_t>(level) * columns_ + column; }
    int levels_;
    int columns_;
    std::vector<Decimal> sums_;
};

} // namespace grouping
