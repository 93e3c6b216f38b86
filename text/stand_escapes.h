// The stand escapes: the parameter codes of a stand's record, and the step
// lists that start its animation in the picture animator (binding k + 50
// animates stand k).
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int32_t kStands = 20;
constexpr int32_t kStandValues = 16;
constexpr int32_t kStandCodes = 16;
constexpr int32_t kStandSteps = 8;
constexpr int32_t kStandBindingBase = 50;

// Applies codes (until a negative one) to a stand's 16 values: value
// code div 100 := code mod 100, 99 standing for -1; other indices are ignored.
void StandCodesApply(int32_t (&values)[kStandValues], const int32_t* codes, int32_t count);
// The records and step values of a stand start (\StandS(): the picture
// records, the placement and move records, and a timed fade when the text is
// typed; -1 fills the rest.
void StandStartLists(const int32_t (&values)[kStandValues], int32_t time, bool timedText,
                     int32_t (&records)[kStandSteps], int32_t (&steps)[kStandSteps]);
// The records and step values of a stand change (\StandM().
void StandChangeLists(const int32_t (&values)[kStandValues], int32_t time, int32_t (&records)[kStandSteps],
                      int32_t (&steps)[kStandSteps]);

ArgCursor* StandStartRun(ArgCursor* cursor);   // \StandS(
ArgCursor* StandChangeRun(ArgCursor* cursor);  // \StandM(
ArgCursor* StandWaitRun(ArgCursor* cursor);    // \StandW(
ArgCursor* StandEndRun(ArgCursor* cursor);     // \StandE(
void StandEscapesBindCommands();
