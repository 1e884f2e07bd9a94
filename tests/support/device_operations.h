// The 17 device operations, once, for every test and benchmark that runs
// them all: what each needs on the chips to run to its normal end, and what
// it shows and exchanges on the way.
#pragma once

#include "device/eprom_ops.h"
#include "device/mach_ops.h"

namespace test_support {

// What the chips must hold before the operation for it to end normally.
enum class needs { NOTHING, BLANK_DEST, DEST_IS_IMAGE, DEST_IS_SOURCE, BLANK_MACH, MACH_IS_MAP, SOURCE_CARRIES_MAP };

struct device_operation {
  const char* name;
  op_result (*run)();
  const char* success;  // the status text of its normal end
  bool eprom;           // asks the EPROM type first
  bool sums;            // exchanges a transfer sum on its way to success
  bool fuse_map;        // needs a fuse map in the buffer
  needs setup;
};

inline const device_operation DEVICE_OPERATIONS[] = {
    {"read_source_eprom", read_source_eprom, "EPROM SOURCE LUE", true, true, false, needs::NOTHING},
    {"read_destination_eprom", read_destination_eprom, "EPROM DESTINATION LUE", true, true, false, needs::NOTHING},
    {"blank_check_eprom", blank_check_eprom, "REUSSITE TEST VIRGINITE EPROM DESTINATION", true, false, false,
     needs::BLANK_DEST},
    {"verify_eprom", verify_eprom, "EPROM DESTINATION VERIFIEE", true, true, false, needs::DEST_IS_IMAGE},
    {"program_eprom", program_eprom, "EPROM DESTINATION VERIFIEE", true, true, false, needs::BLANK_DEST},
    {"copy_eprom", copy_eprom, "EPROM SOURCE RECOPIEE SUR DESTINATION", true, false, false, needs::BLANK_DEST},
    {"verify_eprom_copy", verify_eprom_copy, "VERIFICATION RECOPIE EPROM OK", true, false, false,
     needs::DEST_IS_SOURCE},
    {"auto_eprom", auto_eprom, "EPROM DESTINATION VERIFIEE", true, true, false, needs::BLANK_DEST},
    {"read_mach", read_mach, "MACH LU", false, true, false, needs::NOTHING},
    {"blank_check_mach", blank_check_mach, "REUSSITE TEST VIRGINITE MACH", false, false, false, needs::BLANK_MACH},
    {"erase_mach", erase_mach, "MACH EFFACE", false, false, false, needs::NOTHING},
    {"verify_mach", verify_mach, "MACH VERIFIE", false, true, true, needs::MACH_IS_MAP},
    {"program_mach", program_mach, "MACH VERIFIE", false, true, true, needs::NOTHING},
    {"verify_mach_copy", verify_mach_copy, "COPIE MACH VERIFIEE", false, false, false, needs::SOURCE_CARRIES_MAP},
    {"copy_mach_from_eprom", copy_mach_from_eprom, "COPIE MACH VERIFIEE", false, false, false,
     needs::SOURCE_CARRIES_MAP},
    {"protect_mach", protect_mach, "REUSSITE PROTECTION MACH", false, false, false, needs::NOTHING},
    {"auto_mach", auto_mach, "REUSSITE PROTECTION MACH", false, true, true, needs::BLANK_MACH},
};

// The verifications of a chip against the buffer: the chip must hold what
// the buffer holds.
inline bool verifies_buffer(const device_operation& op) {
  return op.setup == needs::DEST_IS_IMAGE || op.setup == needs::MACH_IS_MAP;
}

}  // namespace test_support
