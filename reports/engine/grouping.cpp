/*
 * Turns each row's keys into break markers, then into group spans with their first and last rows.
 * Running sums keep one decimal total per level and column; callers add each row and reset a level
 * when its group ends.
 */
#include "reports/engine/grouping.h"

namespace grouping {

std::vector<RowBreak> groupBreaks(int rowCount, int levels, const KeyOf& key) {
    std::vector<RowBreak> breaks(static_cast<size_t>(rowCount > 0 ? rowCount : 0), RowBreak{levels, levels});
    if (rowCount <= 0)
        return breaks;
    std::vector<QString> previous(static_cast<size_t>(levels));
    for (int row = 0; row < rowCount; ++row) {
        // The first row opens every level; a later row opens at the outermost level whose key
        // differs, or nothing.
        int opens = row == 0 ? 0 : levels;
        for (int level = 0; level < levels; ++level) {
            QString k = key(row, level);
            // Every level's key is still read so previous stays current. Keys (A,x),(A,y): the
            // second row opens 1, so the first closes 1.
            if (opens == levels && k != previous[static_cast<size_t>(level)])
                opens = level;
            previous[static_cast<size_t>(level)] = std::move(k);
        }
        breaks[static_cast<size_t>(row)].opens = opens;
        // The groups that begin at this row are the ones that ended with the row before.
        if (row > 0)
            breaks[static_cast<size_t>(row - 1)].closes = opens;
    }
    // The last row closes every group.
    breaks.back().closes = 0;
    return breaks;
}

std::vector<GroupSpan> groupSpans(const std::vector<RowBreak>& breaks, int levels) {
    std::vector<GroupSpan> spans;
    std::vector<size_t> open(static_cast<size_t>(levels));
    for (int row = 0; row < static_cast<int>(breaks.size()); ++row) {
        const RowBreak& b = breaks[static_cast<size_t>(row)];
        // Outer levels are pushed first; open remembers each level's span so closes can set its
        // last row.
        for (int level = b.opens; level < levels; ++level) {
            open[static_cast<size_t>(level)] = spans.size();
            spans.push_back({level, row, row});
        }
        for (int level = b.closes; level < levels; ++level)
            spans[open[static_cast<size_t>(level)]].last = row;
    }
    return spans;
}

RunningSums::RunningSums(int levels, int columns)
    : levels_(levels), columns_(columns), sums_(static_cast<size_t>(levels) * columns) {}

void RunningSums::add(int column, const Decimal& value) {
    for (int level = 0; level < levels_; ++level) {
        Decimal& s = sums_[index(level, column)];
        s = s + value;
    }
}

void RunningSums::reset(int level) {
    for (int column = 0; column < columns_; ++column)
        sums_[index(level, column)] = Decimal();
}

} // namespace grouping
