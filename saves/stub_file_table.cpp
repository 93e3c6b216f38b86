// Stands in for the file table module until it lands: an empty table.
#include "saves/file_table.h"

FileTableEntry FileTable[kFileTableSize];
int32_t FileTableCount = 0;
