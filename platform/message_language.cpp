/*
 * Chooses between two texts the caller supplies by one process-wide flag, French until set.
 */
#include "platform/message_language.h"

namespace platform {
namespace {

bool english = false;

}  // namespace

void speak_english(bool on) { english = on; }

const char* said(const char* french, const char* english_text) { return english ? english_text : french; }

}  // namespace platform
