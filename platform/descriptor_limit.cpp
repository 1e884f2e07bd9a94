/*
 * Recognises descriptor exhaustion from an errno value and holds its French and English messages.
 */
#include "platform/descriptor_limit.h"

#include <cerrno>

namespace platform {

bool is_descriptor_limit(int error_number) { return error_number == EMFILE || error_number == ENFILE; }

// The header's extern declaration gives both constants external linkage; const alone would keep
// them local.
const char* const DESCRIPTOR_LIMIT_TEXT =
    "trop de fichiers ouverts : plus aucun descripteur libre (limite ulimit -n atteinte)";
const char* const DESCRIPTOR_LIMIT_ENGLISH = "too many open files: no free descriptor left (the ulimit -n limit)";

}  // namespace platform
