#include "text/stand_escapes.h"

#include "script/interpreter.h"
#include "text/message_window.h"

namespace {

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// time, k, then up to 16 codes.
ArgCursor* ReadStand(ArgCursor* cursor, int32_t* time, int32_t* k, int32_t (&codes)[kStandCodes], int32_t* count) {
  MsgBindWindow();
  cursor = VMgetArgs(cursor, time, k);
  *count = 0;
  int32_t ignored = 0;
  while (static_cast<int8_t>(cursor->next) < static_cast<int8_t>(cursor->count)) {
    if (*count < kStandCodes)
      cursor = VMgetArgs(cursor, &codes[(*count)++]);
    else
      cursor = VMgetArgs(cursor, &ignored);
  }
  MsgBindOutsideSeek();
  return cursor;
}

}  // namespace

void StandCodesApply(int32_t (&values)[kStandValues], const int32_t* codes, int32_t count) {
  for (int32_t n = 0; n < count && codes[n] >= 0; ++n) {
    const int32_t i = codes[n] / 100, v = codes[n] % 100;
    if (i < kStandValues) values[i] = v == 99 ? -1 : v;
  }
}

void StandStartLists(const int32_t (&v)[kStandValues], int32_t time, bool timedText, int32_t (&records)[kStandSteps],
                     int32_t (&steps)[kStandSteps]) {
  int n = 0;
  for (int32_t part = 0; part < 4 && v[3 + part] >= 0; ++part)
    records[n++] = Wrap((int64_t{v[2]} + 2 + (part + int64_t{v[1]} * 10) * 2) * 50 + v[3 + part]);
  if (v[7] > 0) records[n++] = Wrap(int64_t{v[7]} + 1000);
  records[n++] = Wrap(v[10] + (v[9] + (int64_t{v[8]} + 10) * 10) * 10);
  records[n++] = Wrap(int64_t{v[11]} + 1900);
  for (int i = 0; i < kStandSteps; ++i) steps[i] = 0;
  if (time > 0 && timedText) {
    steps[n] = time;
    records[n++] = 1020;
  }
  for (; n < kStandSteps; ++n) records[n] = -1;
}

void StandChangeLists(const int32_t (&v)[kStandValues], int32_t time, int32_t (&records)[kStandSteps],
                      int32_t (&steps)[kStandSteps]) {
  for (int i = 0; i < kStandSteps; ++i) {
    records[i] = -1;
    steps[i] = 0;
  }
  records[0] = Wrap(v[10] + (v[9] + (int64_t{v[8]} + 10) * 10) * 10);
  records[1] = Wrap(int64_t{v[11]} + 1900);
  steps[1] = time;
}

// The animator's records, its start and its slot states are not reachable
// yet: the escapes read their operands and start nothing, so no stand
// animation runs and the waits end at once.
ArgCursor* StandStartRun(ArgCursor* cursor) {
  int32_t time = -1, k = -1, codes[kStandCodes], count = 0;
  return ReadStand(cursor, &time, &k, codes, &count);
}

ArgCursor* StandChangeRun(ArgCursor* cursor) {
  int32_t time = -1, k = -1, codes[kStandCodes], count = 0;
  return ReadStand(cursor, &time, &k, codes, &count);
}

ArgCursor* StandWaitRun(ArgCursor* cursor) {
  MsgBind();
  return cursor;
}

ArgCursor* StandEndRun(ArgCursor* cursor) {
  MsgBind();
  return cursor;
}

void StandEscapesBindCommands() {
  CmdBindRun("\\StandS(", StandStartRun);
  CmdBindRun("\\StandM(", StandChangeRun);
  CmdBindRun("\\StandW(", StandWaitRun);
  CmdBindRun("\\StandE(", StandEndRun);
}
