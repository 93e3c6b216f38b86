// Stands in for the page snapshot module until it lands: an empty block, no thumbnail.
#include "saves/snapshot.h"

uint8_t SaveSnapshot[kSaveSnapshotSize];

int32_t ISaveThumb() { return 0; }
