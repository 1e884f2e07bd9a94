// The lines that say which files of the last installation run failed and
// why, told on stderr once the screen is given back.
#include <cstdio>

#include "install/install_engine.h"
#include "install/installer_state.h"
#include "platform/descriptor_limit.h"

namespace {

// A DOS name (code page bytes) as UTF-8, a control byte as \xNN, so that a
// line stays one line and sends the terminal nothing.
std::string printable(const std::string& name) {
  std::string text;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    // The range 0x80 to 0x9F is escaped too, as those code points are control characters in
    // Unicode. An escape byte comes out as the four characters \x1B.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    } else if (c >= 0xA0) {
      // The byte's value is taken as the code point, which needs two UTF-8 bytes from 0xA0 to
      // 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += ch;
    }
  }
  return text;
}

// The texts are UTF-8 already and must not pass through printable, which would encode their bytes
// a second time.
const char* reason_text(install_reason reason) {
  switch (reason) {
    case install_reason::NO_DRIVE: return "pas de lettre de disque (C:\\ORMEK par exemple)";
    case install_reason::CANNOT_CREATE: return "impossible de cr\xC3\xA9" "er le r\xC3\xA9pertoire";
    case install_reason::NO_PACKAGE: return "aucun fichier du paquet dans le r\xC3\xA9pertoire courant";
    case install_reason::LINK_OUTSIDE: return "lien qui m\xC3\xA8ne hors du r\xC3\xA9pertoire du paquet";
    case install_reason::NOT_A_FILE: return "pas un fichier ordinaire";
    case install_reason::READ_ONLY: return "fichier en lecture seule";
    case install_reason::PATH_NOT_FOUND: return "r\xC3\xA9pertoire introuvable";
    case install_reason::ACCESS_DENIED: return "acc\xC3\xA8s refus\xC3\xA9";
    case install_reason::NO_SPACE: return "plus de place sur le disque";
    case install_reason::TOO_LARGE: return "taille de fichier limit\xC3\xA9" "e (ulimit -f)";
    case install_reason::TOO_MANY_OPEN: return platform::DESCRIPTOR_LIMIT_TEXT;
    case install_reason::READ_FAILED: return "erreur de lecture";
    case install_reason::WRITE_FAILED: return "erreur d'\xC3\xA9" "criture";
  }
  return "";
}

}  // namespace

install_reason reason_of(platform::file_reason failure) {
  using platform::file_reason;
  switch (failure) {
    case file_reason::LINK_OUTSIDE: return install_reason::LINK_OUTSIDE;
    case file_reason::NOT_A_FILE: return install_reason::NOT_A_FILE;
    case file_reason::READ_ONLY: return install_reason::READ_ONLY;
    // A file the package lacks ends as COPY_MISSING in copy_to_target and is not noted, so
    // NOT_FOUND can share the text for a missing directory.
    case file_reason::NOT_FOUND:
    case file_reason::PATH_NOT_FOUND: return install_reason::PATH_NOT_FOUND;
    case file_reason::NO_SPACE: return install_reason::NO_SPACE;
    case file_reason::TOO_LARGE: return install_reason::TOO_LARGE;
    case file_reason::TOO_MANY_OPEN: return install_reason::TOO_MANY_OPEN;
    case file_reason::READ_FAILED: return install_reason::READ_FAILED;
    case file_reason::ACCESS_DENIED: return install_reason::ACCESS_DENIED;
    // A failure that left no reason is reported as a write error, so its line still says
    // something.
    case file_reason::NONE:
    case file_reason::WRITE_FAILED: return install_reason::WRITE_FAILED;
  }
  return install_reason::WRITE_FAILED;
}

// Problems keep the order in which they were noted; create_target_and_copy empties the list when a
// run starts.
void note_install_problem(const std::string& name, install_reason reason) {
  the_installer().install_problems.push_back({name, reason});
}

// Only the name is converted; a refused access to C:\ORMEK reads "C:\ORMEK : accès refusé".
std::string install_problem_line(const install_problem& problem) {
  return printable(problem.name) + " : " + reason_text(problem.reason);
}

// Prints nothing when the last run noted no problem, and an earlier run's problems are gone once
// another has started. Main calls it after release_terminal, so the lines stay on the user's
// screen.
void print_install_problems() {
  for (const install_problem& problem : the_installer().install_problems)
    std::fprintf(stderr, "%s\n", install_problem_line(problem).c_str());
}
