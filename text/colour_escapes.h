// The colour, font and ruby escapes: the text colour table that glyph
// drawing reads, the current and base colours, shadows and fonts of main and
// ruby text, ruby over a run of text, the emphasis character, and a string
// drawn with its own line breaks.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int kTextColours = 256;
constexpr int kTextColColumns = 7;
// 0x00RRGGBB per colour number and column.
extern uint32_t TextColTbl[kTextColours][kTextColColumns];
extern int32_t TextColSel;  // the column in use

// Cuts a zero-ended Shift-JIS string before a lead byte left without its trail.
void TextCutAtCharacter(char* text);

ArgCursor* FontColRun(ArgCursor* cursor);   // \FontCol(
ArgCursor* ColRun(ArgCursor* cursor);       // \Col(
ArgCursor* ColSRun(ArgCursor* cursor);      // \ColS(
ArgCursor* ColFRun(ArgCursor* cursor);      // \ColF(
ArgCursor* ShadowRun(ArgCursor* cursor);    // \Shadow(
ArgCursor* ShadowRubyRun(ArgCursor* cursor);  // \ShadowR(
ArgCursor* FontMainRun(ArgCursor* cursor);  // \m
ArgCursor* FontRubyRun(ArgCursor* cursor);  // \mr
ArgCursor* FontSizeRun(ArgCursor* cursor);  // \ms
ArgCursor* FontSizeRubyRun(ArgCursor* cursor);  // \msr
ArgCursor* FontBaseRun(ArgCursor* cursor);  // \md
ArgCursor* FontBaseRubyRun(ArgCursor* cursor);  // \mdr
ArgCursor* RubyRun(ArgCursor* cursor);      // \R(
ArgCursor* EmphasisRun(ArgCursor* cursor);  // \RA(
ArgCursor* LinesRun(ArgCursor* cursor);     // \$
void ColourEscapesBindCommands();

void ColourEscapesReset();  // the colour table to zero, column 0 (tests)
