// Axis maps and parameter maps: coordinate tables built by script commands in
// slots of the table pool.
//
// An axis map is one block: a 20-byte header {i16 width, i16 height, i16
// lenA, i16 lenB, u32 offset of the cells, u32 offset of ramp A, u32 offset
// of ramp B} (offsets from the block's start), then width x height cells
// {i16 first, i16 second} row by row, then lenA and lenB ramp entries of the
// same shape. No kernel reads them; scripts fill and keep them.
//
// A parameter map is 2^(a+b+c) entries of 8 bytes {u8 0, 0, 0, weight; i16
// dx; i16 dy}, entry ((i x 2^b) + j) x 2^c + k, looked up by the scatter
// effect.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kAxisMapHeaderBytes = 20;
constexpr int kAxisMapCellBytes = 4;
constexpr int kPrmMapEntryBytes = 8;
constexpr int kPrmMapMaxBits = 24;  // a + b + c: at most 2^24 entries (128 MiB)

// The cell builders: slot := a zero-filled map of w x h cells and the two
// ramps, then the cells as polar (distance, angle), circle (points on
// circles, row y an angle and column x a radius) or tunnel co-ordinates.
// Null, with the slot as it was, for sizes that do not fit 16 bits or the
// pool, or a circle map of no rows.
uint8_t* AxisMapAllocPolar(int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB);
uint8_t* AxisMapAllocCircle(int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB);
uint8_t* AxisMapAllocTunnel(int32_t table, int32_t w, int32_t h, int32_t lenA, int32_t lenB);

// The ramp fills on an existing map: ramp 0 (A) or 1 (B), field 0 or 1 of
// each entry. 0 when the slot holds no axis map or the operands are refused.
int AxisMapFillConst(int32_t table, int ramp, int field, int32_t value);
int AxisMapFillLinear(int32_t table, int ramp, int field, int32_t a, int32_t b, int32_t c, int32_t d);  // a != c
int AxisMapFillSine(int32_t table, int ramp, int field, int32_t amplitude, int32_t periods, int32_t phase);
int AxisMapFillDecay(int32_t table, int ramp, int field, int32_t amplitude, int32_t periods, int32_t phase,
                     int32_t length);

// slot := a parameter map of 2^a x 2^b x 2^c entries: weight falling from 255
// at k = 0 to 0 at k = 2^c - 1, displacement i x k / d along angle j of 2^b - 1
// steps of a turn. Null, with the slot as it was, for b or c of 0, d of 0,
// negative sizes or more than 2^kPrmMapMaxBits entries.
uint8_t* PrmMapAlloc(int32_t table, int32_t a, int32_t b, int32_t c, int32_t d);

ArgCursor* AxisMapCtrl(ArgCursor* cursor);  // sub, table, a, b, c, d
ArgCursor* PrmMapCtrl(ArgCursor* cursor);   // sub 0 build, 255 free

void AxisMapsBindCommands();
