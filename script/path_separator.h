// Script and data file names may use ':' or '/' where the engine expects '\'.
#pragma once

void PathFixSep(char* path);  // in place: every ':' and '/' becomes '\', up to the NUL
// In place: cuts the extension, a '.' after the last '\' or ':' (searching back, the first of them ends the search).
void PathCutExt(char* path);
