/*
 * Scans for update packages, lists the installed version and the finds, and on request installs
 * the first one, turning the outcome into an exit code.
 */
#include "updater/console.hpp"

#include <ostream>

#include "updater/install.hpp"
#include "updater/packages.hpp"
#include "util/unicode.hpp"
#include "util/version.hpp"

namespace updater {

int run_update_console(bool install, std::ostream& out, std::ostream& err) {
  const std::vector<UpdatePackage> packages = scan_update_packages();
  out << "Installiert: " << util::kProgramVersion << " (" << util::kPlatformWord << ")\n";
  for (const UpdatePackage& p : packages) {
    out << "Gefunden: " << util::screen_text(p.version) << " – "
        << util::display_text(p.path.native()) << '\n';
  }
  int code = 0;
  if (install) {
    if (packages.empty()) {
      // Finding nothing is not an error; the code stays 0.
      out << "Kein neueres Update gefunden.\n";
    } else {
      // Brings the list out before the installation starts, which may take a while.
      out.flush();
      const InstallResult result = install_update_package(packages.front().path);
      if (result) {
        out << "Version " << util::screen_text(packages.front().version) << " installiert ("
            << *result << " Dateien).\n";
      } else {
        // The only path that returns 1.
        err << "Fehler: " << result.error() << '\n';
        code = 1;
      }
    }
  }
  out.flush();
  err.flush();
  return code;
}

}  // namespace updater
