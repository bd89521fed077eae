#pragma once
#include "data/dataset.h"
#include "refbooks/book_steps.h"

#include <QString>

class TDataModule6;

// One nomenclature group as the list hands it to the dialog.
struct NomenclatureGroup {
    int id = 0;
    QString caption; // trimmed
    bool excluded = false;
};

// Writes of the nomenclature groups book: the level-2 items of the host ERP's classifier.
class NomenclatureGroupsBook {
public:
    explicit NomenclatureGroupsBook(TDataModule6& dm);

    // What still uses a group (parameters id_nom1..3): products (cnt_gds), household records
    // (cnt_f) and shift records of its products (cnt_s).
    Dataset item_gds;

    // "Записать" of the group dialog (tag 1 add, 2 change of id): the name trimmed, as it is (no
    // check: an empty name or one that exists is written), and the not-in-use mark. NotFound
    // when the group to change is not there (another client deleted it), else Saved.
    BookOutcome save(int tag, const QString& nameText, bool excluded, int id);

    // Deletes a group: InUseByProducts while products are filed under it, InUse while household
    // records or shift records of its products refer to it, else Deleted.
    BookOutcome deleteGroup(int id);

private:
    TDataModule6& dm_;
};
