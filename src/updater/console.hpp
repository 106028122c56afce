#pragma once
// The console update mode: lists the packages found and, on request, installs the newest.
#include <iosfwd>

namespace updater {

// Prints "Installiert: …" and one "Gefunden: …" line per package on `out`; with `install`,
// installs the newest package and reports it on `out`, or its error as "Fehler: …" on `err`.
// Returns the exit code: 1 when it printed an error, else 0.
int run_update_console(bool install, std::ostream& out, std::ostream& err);

}  // namespace updater
