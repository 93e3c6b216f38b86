// Whole-table generators: every node of a division map computed by a pattern
// (waves, random scatter, ripples, twists, lenses, pulses, a perspective
// plane), and runs of raster-table lines changed by ramps, waves, noise,
// shuffles and bumps.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int32_t kRstExMaxBumps = 65536;  // bumps one RstExAuto may lay

// Angle (1/65536 turns) and distance (1/256 pixel) of (x, y) from the shared
// 257 x 257 angle-and-distance table (AngDistTbl, built on first use);
// either output may be null.
void AngleDist(int32_t* angle, int32_t* distance, int32_t x, int32_t y);

// Fills every node of the division map in the slot by pattern `mode` with
// p[0..11] = p1 .. p12. 0 when the slot holds no division map or the
// operands would divide by zero; 1 otherwise (also for a mode with no pattern).
int PDiv16AutoCore(int32_t table, int32_t mode, const int32_t p[12]);

// Changes lines first .. end-1 of the raster table in the slot, the
// operation for dx, dy and key in bytes 0, 1 and 2 of ops. 0 when the run
// lies outside the table or the bump count is above kRstExMaxBumps.
int RstExAutoCore(int32_t table, uint32_t ops, int32_t first, int32_t end, int32_t a, int32_t b, int32_t c, int32_t d,
                  int32_t e);

ArgCursor* PDiv16Auto(ArgCursor* cursor);  // table, mode, p1 .. p12
ArgCursor* RstExAuto(ArgCursor* cursor);   // table, ops, first, end, a, b, c, d, e, f

void TableGeneratorsBindCommands();
