#pragma once
struct Subcommand;

// "tabel month status|close|reopen --month M --year Y [--reason TEXT] [<database> <server>]": the
// month close for scripts.
const Subcommand& monthSubcommand();
