#pragma once
struct Subcommand;

// "tabel history --from DD.MM.YYYY --to DD.MM.YYYY [--worker ID] --out FILE.xlsx [<database> <server>]":
// the change history of a period as a workbook, for scripts.
const Subcommand& historySubcommand();
