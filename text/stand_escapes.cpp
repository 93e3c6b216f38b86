/*
 * Merges the codes of a text escape into a stand's stored values and turns the result into
 * animator steps. Start and change both read the updated record back and pass two parallel lists,
 * records and step values, to the animator. The wait and end escapes keep no state of their own:
 * they scan the animator's slots for finite steps, whichever binding started them.
 */
#include "text/stand_escapes.h"

#include <cstring>

#include "script/interpreter.h"
#include "sim/autodb.h"
#include "text/msg_out.h"
#include "text/message_window.h"

namespace {

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// time, k, then up to 16 codes.
ArgCursor* ReadStand(ArgCursor* cursor, int32_t* time, int32_t* k, int32_t (&codes)[kStandCodes], int32_t* count) {
  MsgBindWindow();
  cursor = VMgetArgs(cursor, time, k);
  *count = 0;
  int32_t ignored = 0;
  // Codes past the sixteenth are still read, into a throwaway, so the cursor passes the whole
  // operand list without overrunning the array.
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
  // Code 1207 puts 7 in value 12, and 399 puts -1 in value 3.
  for (int32_t n = 0; n < count && codes[n] >= 0; ++n) {
    const int32_t i = codes[n] / 100, v = codes[n] % 100;
    if (i < kStandValues) values[i] = v == 99 ? -1 : v;
  }
}

void StandStartLists(const int32_t (&v)[kStandValues], int32_t time, bool timedText, int32_t (&records)[kStandSteps],
                     int32_t (&steps)[kStandSteps]) {
  int n = 0;
  // The first negative part ends the run, hiding later ones. With v[1] = 1, v[2] = 3 and v[3] = 7,
  // part 0 gives (3 + 2 + 20) * 50 + 7 = 1257; each further part's base is 100 higher.
  for (int32_t part = 0; part < 4 && v[3 + part] >= 0; ++part)
    records[n++] = Wrap((int64_t{v[2]} + 2 + (part + int64_t{v[1]} * 10) * 2) * 50 + v[3 + part]);
  if (v[7] > 0) records[n++] = Wrap(int64_t{v[7]} + 1000);
  records[n++] = Wrap(v[10] + (v[9] + (int64_t{v[8]} + 10) * 10) * 10);
  records[n++] = Wrap(int64_t{v[11]} + 1900);
  for (int i = 0; i < kStandSteps; ++i) steps[i] = 0;
  // The time must sit at the same index as record 1020, so n advances only after both are chosen.
  // Four parts and the four other records fill the eight steps exactly.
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

namespace {

// Sets the codes into stand record k; false for k outside 0-19.
bool SetStandRecord(int32_t k, const int32_t* codes, int32_t count) {
  if (k < 0 || k >= kStands) return false;
  int32_t rec[17];
  if (!AutoDBGetStep(rec, k)) return false;
  int32_t values[kStandValues];
  std::memcpy(values, rec + 1, sizeof values);
  // Values that no code names keep what the record held, and rec[0] goes back unchanged.
  StandCodesApply(values, codes, count);
  AutoDBSetStep(k, rec[0], values);
  return true;
}

// The slot the next start takes (the first one not running), or -1.
int32_t FreeSlot() {
  for (int32_t i = 0; i < kAutoDBSlots; ++i)
    if (!(AutoDBSlotState(i) & kAutoDBRunning)) return i;
  return -1;
}

// Whether a running slot is on a step whose record does not loop (bit 0 of
// its first value clear).
bool RunsAFiniteStep(int32_t slot) {
  const AutoDBSlot* s = AutoDBSlotOf(slot);
  if (!s || !(s->state & kAutoDBRunning)) return false;
  if (s->step < 0 || s->step >= kAutoDBSteps) return false;
  const AutoDBRec* r = AutoDBRecOf(s->records[s->step]);
  // A record that cannot be found counts as finite, so the wait holds for it.
  return !r || !(r->p[0] & 1);
}

}  // namespace

ArgCursor* StandStartRun(ArgCursor* cursor) {
  int32_t time = -1, k = -1, codes[kStandCodes], count = 0;
  cursor = ReadStand(cursor, &time, &k, codes, &count);
  // The codes are stored before time is tested, so a negative time updates the record without
  // starting anything.
  if (!SetStandRecord(k, codes, count) || time < 0) return cursor;
  int32_t values[17], records[kStandSteps], steps[kStandSteps];
  AutoDBGetStep(values, k);
  const int32_t(&v)[kStandValues] = *reinterpret_cast<const int32_t(*)[kStandValues]>(values + 1);
  StandStartLists(v, time, MsgTextTimed(MsgWinCur), records, steps);
  AutoDBStart(k + kStandBindingBase, records, steps);
  return cursor;
}

ArgCursor* StandChangeRun(ArgCursor* cursor) {
  int32_t time = -1, k = -1, codes[kStandCodes], count = 0;
  cursor = ReadStand(cursor, &time, &k, codes, &count);
  if (!SetStandRecord(k, codes, count)) return cursor;
  int32_t values[17], records[kStandSteps], steps[kStandSteps];
  AutoDBGetStep(values, k);
  const int32_t(&v)[kStandValues] = *reinterpret_cast<const int32_t(*)[kStandValues]>(values + 1);
  StandChangeLists(v, time, records, steps);
  // Looked up before the start, because a slot already running would be passed over.
  const int32_t slot = FreeSlot();
  if (AutoDBStart(k + kStandBindingBase, records, steps) && slot >= 0 && time > 0 && !MsgTextTimed(MsgWinCur))
    AutoDBSetSlotState(slot, kAutoDBFast);
  return cursor;
}

ArgCursor* StandWaitRun(ArgCursor* cursor) {
  MsgBind();
  for (int32_t i = 0; i < kAutoDBSlots; ++i)
    if (RunsAFiniteStep(i)) {
      VMStatus |= kVMWait;
      break;
    }
  return cursor;
}

ArgCursor* StandEndRun(ArgCursor* cursor) {
  MsgBind();
  bool any = false;
  // Unlike the wait, this scan does not stop at the first match: each finite slot must be marked,
  // while looping ones run on.
  for (int32_t i = 0; i < kAutoDBSlots; ++i)
    if (RunsAFiniteStep(i)) {
      AutoDBSetSlotState(i, kAutoDBFinish);
      any = true;
    }
  if (any) VMStatus |= kVMWait;
  return cursor;
}

void StandEscapesBindCommands() {
  CmdBindRun("\\StandS(", StandStartRun);
  CmdBindRun("\\StandM(", StandChangeRun);
  CmdBindRun("\\StandW(", StandWaitRun);
  CmdBindRun("\\StandE(", StandEndRun);
}
