#pragma once
// The headless "tabel report" command: a period report written to a PDF or .xlsx file with the
// layouts and steps of the summary reports window, without windows and without a login.
#include "app/subcommand.h"

const Subcommand& reportSubcommand();
