#include "timesheets/shift_sheet_report.h"

#include "app/data_module.h"
#include "app/dataset.h"
#include "app/forms.h"
#include "timesheets/shift_sheet.h"

TForm15::TForm15(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm15"));
    H_Tabel = std::make_unique<Dataset>(forms.DataModule6->ADO_DB, QStringLiteral("H_Tabel"), monthTotalsSql());
}

TForm15::~TForm15() = default;
