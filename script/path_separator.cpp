#include "script/path_separator.h"

void PathFixSep(char* path) {
  // Neither byte can be the second byte of a Shift-JIS pair, so a byte walk is safe.
  for (; *path; path++) {
    if (*path == ':' || *path == '/') *path = '\\';
  }
}
