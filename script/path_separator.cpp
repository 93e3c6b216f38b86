#include "script/path_separator.h"

#include <cstring>

void PathFixSep(char* path) {
  // Neither byte can be the second byte of a Shift-JIS pair, so a byte walk is safe.
  for (; *path; path++) {
    if (*path == ':' || *path == '/') *path = '\\';
  }
}

void PathCutExt(char* path) {
  for (char* p = path + std::strlen(path); p > path;) {
    --p;
    if (*p == '\\' || *p == ':') return;
    if (*p == '.') {
      *p = '\0';
      return;
    }
  }
}
