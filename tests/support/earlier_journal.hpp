#pragma once
// Turns the install journal at hand into one an earlier build would have written: its form
// number, and each file line without the file's identities.
#include <filesystem>
#include <sstream>
#include <string>

#include "support/temp_dir.hpp"

namespace vq_test {

// Form 1 carries no identities, form 2 one that is no longer trusted. Identities are the words
// with a colon after the kind; the paths of the tests have none. Nothing when there is no
// journal.
inline void rewrite_journal_in_form(const std::filesystem::path& journal, int form) {
  if (!std::filesystem::exists(journal)) return;
  std::istringstream in(read_text(journal));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("vantorquel-installation ")) {
      line = "vantorquel-installation " + std::to_string(form);
    } else if (line.starts_with("datei ")) {
      std::istringstream words(line);
      std::string word, kind, rest;
      words >> word >> kind;
      std::getline(words, rest);
      while (rest.starts_with(' ')) {
        rest.erase(0, 1);
        const std::size_t end = rest.find(' ');
        if (end == std::string::npos || rest.substr(0, end).find(':') == std::string::npos) break;
        rest.erase(0, end);
      }
      line = "datei " + kind + (form == 2 ? " 1:2:3 " : " ") + rest;
    }
    out += line + "\n";
  }
  write_text(journal, out);
}

}  // namespace vq_test
