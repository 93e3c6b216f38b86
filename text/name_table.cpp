/*
 * Treats the names inside the voice records as one flat table, splitting an entry number into a
 * record and a name.
 */
#include "text/name_table.h"

#include <cstring>

#include "sound/sound_commands.h"

static_assert(kNameTblEntries == kVoiceChrCount * kVoiceChrNames);
static_assert(kNameTblEntry == kVoiceChrNameSize);

int32_t NameTblIndex(int32_t part, int32_t person) {
  // Summed in 64 bits so a huge person cannot wrap into range; part 1 of person 2 is 17.
  const int64_t entry = int64_t{part} + 8 * int64_t{person};
  return entry >= 0 && entry < kNameTblEntries ? static_cast<int32_t>(entry) : -1;
}

void NameTblGet(int32_t entry, char (&out)[kNameTblEntry + 1]) {
  out[0] = 0;
  if (entry < 0 || entry >= kNameTblEntries) return;
  std::memcpy(out, VoiceChrRec[entry / kVoiceChrNames].names[entry % kVoiceChrNames], kNameTblEntry);
  out[kNameTblEntry] = 0;
}
