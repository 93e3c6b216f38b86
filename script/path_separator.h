// Script and data file names may use ':' or '/' where the engine expects '\'.
#pragma once

void PathFixSep(char* path);  // in place: every ':' and '/' becomes '\', up to the NUL
