#pragma once
#include "data/connection.h"
#include "data/dataset.h"

#include <QString>
#include <array>

// The shared connection and the datasets several windows show.
class TDataModule6 {
public:
    TDataModule6();
    TDataModule6(const TDataModule6&) = delete;
    TDataModule6& operator=(const TDataModule6&) = delete;

    Connection ADO_DB;

    Dataset Workers;
    Dataset Izdel;
    Dataset Oper;
    Dataset Vid_oper;
    Dataset Smena1;
    Dataset Smena2;
    Dataset Smena3;
    Dataset Smena4;
    Dataset H_Tabel_1;
    Dataset H_Tabel_2;
    Dataset H_Tabel_3;
    // The three shift sheets' rows read by one statement, which H_Tabel_1..3 are opened from.
    Dataset H_Tabel_Shifts;

    // The four shift logs' rows of a day read by one statement, which Smena1..4 are opened from.
    Dataset SmenaDay;

    // The shift dataset of a shift number: 1..4, anything else gives Smena1.
    Dataset& smena(int shift);
    // Opens the four shift logs (closed before) on their parameters: by one statement when they
    // show the same day, each by its own statement otherwise.
    void openShiftLogs();
    static void openShiftLogs(Dataset& day, const std::array<Dataset*, 4>& logs);

    // Statements of the shared datasets.
    static QString smenaSql(int shift);
    // Every shift's log of a day in one statement: column smena, each shift's rows in its own log's
    // order. Parameters data and ok1..ok4, each shift's ok.
    static QString smenaDaySql();
    static const char* const kWorkersSql;
    static const char* const kIzdelSql;
    static const char* const kOperSql;
    static const char* const kVidOperSql;
};
using DataModule6 = TDataModule6;
