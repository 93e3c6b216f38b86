// The escapes that tie message text to its speaker: the face picture in the
// window and the layout that goes with it, the speaker's name drawn, with its
// reading or copied into a register, the voice and sound cues, the stand
// pictures, and the escapes that only take their operands.
#pragma once

#include <cstdint>

#include "script/command_table.h"

// The voice wait of the page end: the message settings' wait-for-voice bit
// of the current page's read state (installed into the sound front end).
int32_t MsgVoiceWaitApplies();

// The name file of a voice and of a sound effect.
void VoiceFileName(char (&out)[32], int32_t person, int32_t number);
void SeFileName(char (&out)[32], int32_t number);

ArgCursor* FaceInitRun(ArgCursor* cursor);  // \FaceInit(
ArgCursor* FaceConvRun(ArgCursor* cursor);  // \FaceConv(
ArgCursor* FaceRun(ArgCursor* cursor);      // \Face(
ArgCursor* FaceModeRun(ArgCursor* cursor);  // \FaceMode(
ArgCursor* NameRun(ArgCursor* cursor);      // \Name(
ArgCursor* NameRubyRun(ArgCursor* cursor);  // \NameR(
ArgCursor* NameGetRun(ArgCursor* cursor);   // \NameGet(
ArgCursor* VoiceRun(ArgCursor* cursor);     // \Voice(
ArgCursor* SeRun(ArgCursor* cursor);        // \SE(
ArgCursor* OperandsOnlyRun(ArgCursor* cursor);  // \Efc(, \EfcR(, \DifTbl(, \DifCur(
// The page snapshot's codec of the face conversion table: 12 little-endian
// words, row 0 then row 1 (check takes every block).
void FaceConvSnapStore(uint8_t* out);
int FaceConvSnapCheck(const uint8_t* in);
void FaceConvSnapLoad(const uint8_t* in);

void FaceEscapesBindCommands();  // also installs the voice wait
