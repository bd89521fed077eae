#pragma once
#include "refbooks/book_steps.h"

#include <QString>
#include <functional>

class Connection;

// One nomenclature group, a level-2 item of the host ERP's classifier: id 0 is a group not yet
// written.
struct NomenclatureGroup {
    int id = 0;
    QString caption; // stored trimmed
    bool excluded = false;
    // A change: the group as the list showed it (nomenclatureGroupAsListed); refused when another
    // desk changed or deleted it since. Empty: not compared.
    RowAsRead asRead{};
};

// The group as the groups list shows it: text gives a column's value of the list's dataset.
RowAsRead nomenclatureGroupAsListed(int id, const std::function<QString(const QString&)>& text);

// The rows of the groups list: every level-2 item by caption, with s_excl "V" for a group not in
// use.
QString nomenclatureGroupsSql();

// Adds the group (id 0) or changes it: the name trimmed, as it is (no check: an empty name or one
// that exists is written), and the not-in-use mark. NotFound when the group to change is not
// there (another desk deleted it), ChangedElsewhere when another desk changed or deleted it since
// group.asRead, else Saved with the group's id.
Outcome saveNomenclatureGroup(Connection& connection, const NomenclatureGroup& group);

// Deletes a group: InUseByProducts while products are filed under it, InUse while household
// records or shift records of its products refer to it, ChangedElsewhere when asRead is given and
// another desk changed or deleted the group since, else Deleted.
Outcome deleteNomenclatureGroup(Connection& connection, int id, const RowAsRead& asRead = {});
