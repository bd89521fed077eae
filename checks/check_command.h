#pragma once
struct Subcommand;

// "tabel check --month M --year Y [--out FILE.xlsx] [<database> <server>]": the month's checks for
// scripts; exit code 0 when nothing is found, 3 when something is.
const Subcommand& checkSubcommand();
