// The 22 entries: place, label, footer description, hot key, availability
// and what Enter runs. MACH functions on the left, EPROM and buffer
// functions on the right.
#include "console/menu_entries.h"

#include "buffer/prog_buffer.h"
#include "console/buffer_operations.h"
#include "device/eprom_ops.h"
#include "device/mach_ops.h"

namespace {

// Builds an entry whose operation returns nothing, as loading and saving files do. There is no
// parameter for the hot key's kind: the letter of such an entry works for any buffer kind, even
// where the availability is narrower, as with 'S' and NEEDS_CONTENT.
constexpr menu_entry file_entry(std::int16_t column, std::int16_t row, const char* label, const char* footer,
                                char hot_key, entry_availability available, void (*operation)(),
                                bool refresh_after) {
  // The values are matched to the fields of menu_entry by position, so a field added or moved
  // there must be followed here, in device_entry and in the two rows written out in full.
  return {column, row, label, footer, hot_key, ANY_KIND, available, FILE_ACTION, operation, nullptr,
          refresh_after};
}

// The letter and the arrows are restricted separately, so an entry tied to one kind needs both
// values: 'Z' passes BUFFER_MACH for its letter and NEEDS_MACH for its availability. An entry
// without a letter passes 0 and ANY_KIND, since there is no key to restrict.
constexpr menu_entry device_entry(std::int16_t column, std::int16_t row, const char* label, const char* footer,
                                  char hot_key, std::int16_t hot_key_kind, entry_availability available,
                                  op_result (*operation)(), bool refresh_after) {
  // The operation goes in the last pointer field, the one that returns an op_result; the file
  // operation stays null.
  return {column, row, label, footer, hot_key, hot_key_kind, available, DEVICE_ACTION, nullptr, operation,
          refresh_after};
}

}  // namespace

// The position in the table is the entry number: 'J' is entry 1, where the cursor starts, 'T' is
// 11, 'L' is 12 and 'Q' is 22, so inserting a row renumbers those after it. A missing row would
// still compile and leave a zeroed entry with a null label. Entries 11 and 22 are written out
// because neither helper sets their action; 'Q' has no operation at all, so the action must be
// looked at before a pointer is called. refresh_after is true for the loads, the reads into the
// buffer and the conversion, which can change buffer_kind.
const menu_entry menu_entries[MENU_SIZE] = {
    file_entry(6, 8, "J: CHARGER BUFFER JEDEC", "CHARGEMENT DU BUFFER A PARTIR D'UN FICHIER JEDEC PC", 'J', ALWAYS,
               load_jedec_file, true),
    device_entry(6, 9, "E: EFFACEMENT MACH", "EFFACEMENT DU MACH", 'E', ANY_KIND, ALWAYS, erase_mach, false),
    device_entry(6, 10, "R: LECTURE MACH", "LECTURE DU MACH VERS LE BUFFER DU PC", 'R', ANY_KIND, ALWAYS, read_mach,
                 true),
    device_entry(6, 11, "G: TESTE VIRGINITE MACH", "TESTE LA VIRGINITE DU MACH", 'G', ANY_KIND, ALWAYS,
                 blank_check_mach, false),
    device_entry(6, 12, "Z: PROGRAMMATION MACH", "PROGRAMMATION DU MACH A PARTIR DU BUFFER", 'Z', BUFFER_MACH,
                 NEEDS_MACH, program_mach, false),
    device_entry(6, 13, "V: VERIFICATION MACH", "VERIFICATION DU MACH A PARTIR DU PC", 'V', BUFFER_MACH,
                 NEEDS_MACH, verify_mach, false),
    device_entry(6, 14, "P: PROTECTION MACH", "ACTIVATION DE LA PROTECTION EN LECTURE DU MACH", 'P', ANY_KIND,
                 ALWAYS, protect_mach, false),
    device_entry(6, 15, "M: AUTO MACH", "BLANK + ERASE + PROG + VERIFY + PROTECT", 'M', BUFFER_MACH, NEEDS_MACH,
                 auto_mach, false),
    device_entry(6, 16, "RECOPIE MACH", "RECOPIE SUR LE MACH A PARTIR DE L'EPROM SOURCE", 0, ANY_KIND, ALWAYS,
                 copy_mach_from_eprom, false),
    device_entry(6, 17, "VERIFICATION RECOPIE MACH", "VERIFICATION DE LA RECOPIE SUR LE MACH A PARTIR DE L'EPROM", 0,
                 ANY_KIND, ALWAYS, verify_mach_copy, false),
    {6, 19, "T: CONVERSION JEDEC -> EPROM", "CONVERSION DU BUFFER JEDEC EN BUFFER EPROM", 'T', BUFFER_MACH,
     NEEDS_MACH, CONVERT_ACTION, convert_jedec_to_eprom, nullptr, true},
    file_entry(46, 8, "L: CHARGEMENT BUFFER EPROM", "CHARGEMENT DU BUFFER A PARTIR D'UN FICHIER EPROM PC", 'L',
               ALWAYS, load_eprom_file, true),
    device_entry(46, 9, "X: LECTURE EPROM SOURCE", "LECTURE DE L'EPROM SOURCE VERS LE BUFFER", 'X', ANY_KIND,
                 ALWAYS, read_source_eprom, true),
    device_entry(46, 10, "D: LECTURE EPROM DESTINATION", "LECTURE DE L'EPROM DESTINATION VERS LE BUFFER", 'D',
                 ANY_KIND, ALWAYS, read_destination_eprom, true),
    device_entry(46, 11, "B: TESTE VIRGINITE EPROM", "TESTE LA VIRGINITE DE L'EPROM DESTINATION", 'B', ANY_KIND,
                 ALWAYS, blank_check_eprom, false),
    device_entry(46, 12, "Y: PROG. EPROM DST.", "PROGRAMMATION DE L'EPROM DESTINATION A PARTIR DU BUFFER", 'Y',
                 BUFFER_EPROM, NEEDS_EPROM, program_eprom, false),
    device_entry(46, 13, "VERIFICATION EPROM DST.", "VERIFICATION DE L'EPROM DESTINATION PAR RAPPORT AU BUFFER", 0,
                 ANY_KIND, NEEDS_EPROM, verify_eprom, false),
    device_entry(46, 14, "A: AUTO EPROM", "BLANK + WRITE + VERIFY", 'A', BUFFER_EPROM, NEEDS_EPROM, auto_eprom,
                 false),
    device_entry(46, 15, "RECOPIE EPROM", "RECOPIE DE L'EPROM SOURCE VERS L'EPROM DESTINATION", 0, ANY_KIND, ALWAYS,
                 copy_eprom, false),
    device_entry(46, 16, "VERIFICATION RECOPIE EPROM",
                 "VERIFICATION DE LA RECOPIE EPROM SOURCE VERS EPROM DESTINATION", 0, ANY_KIND, ALWAYS,
                 verify_eprom_copy, false),
    // 'S' selects the save entry whatever the kind; the arrows skip it
    // while the buffer is empty.
    file_entry(46, 19, "S: SAUVEGARDE BUFFER", "SAUVEGARDE DU BUFFER SUR LE PC", 'S', NEEDS_CONTENT, save_buffer,
               false),
    {46, 21, "Q: SORTIE PROGRAMME", "SORTIE DU PROGRAMME", 'Q', ANY_KIND, ALWAYS, QUIT_ACTION, nullptr, nullptr,
     false},
};
