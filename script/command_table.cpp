/*
 * Holds the script command table, where a record's place is its opcode, with the routines that
 * fill its handler slots, tally runs without a handler and hash its fixed columns. Binding by name
 * goes through CmdFind to an opcode and on to the binding by opcode, which replaces one pointer in
 * the record. A new run handler also moves RunBindings on, so that cell codes worked out for older
 * handlers can be recognised. Names, flags and operand counts are not written after start, so the
 * table's hash is the same before and after binding.
 */
#include "script/command_table.h"

#include <cstring>

// Handing the cursor back as it came means that no operand is read, whereas a handler such as
// IPageStart returns the cursor it got from VMgetArgs. A record that nobody has bound can thus
// still be called without a null test. In the table below the place of a record is its opcode, so
// a record inserted in the middle renumbers the ones after it: one put in before Menu would move
// Menu from 391 to 392.
ArgCursor* CmdEmptyRun(ArgCursor* cursor) { return cursor; }

// name, compile, run, flags, structural id, lookup mask, precedence, left,
// minimum right, maximum right, values yielded.
CmdRec CmdTable[kCmdCount + 1] = {
    {"MsgOut", nullptr, CmdEmptyRun, 0x10101, 0, 0x0, -997, 0, 1, 1, 0},  // 0
    {"{", nullptr, CmdEmptyRun, 0x10101, 1, 0x1, -997, 0, 1, 1, 0},  // 1
    {"}", nullptr, CmdEmptyRun, 0x10101, 2, 0x11110000, -999, 0, 0, 0, 0},  // 2
    {";", nullptr, CmdEmptyRun, 0x10101, 3, 0x1101, -999, 0, 0, 0, 0},  // 3
    {"(", nullptr, CmdEmptyRun, 0x20101, 4, 0x10001000, -997, 0, 0, 999, 1},  // 4
    {"[", nullptr, CmdEmptyRun, 0x101, 5, 0x1000100, -997, 1, 1, 1, 1},  // 5
    {")", nullptr, nullptr, 0x1, 6, 0x11001100, -998, 0, 0, 0, 0},  // 6
    {"]", nullptr, nullptr, 0x1, 7, 0x1000100, -998, 0, 0, 0, 0},  // 7
    {";", nullptr, nullptr, 0x1, 8, 0x11000000, -997, 0, 0, 0, 0},  // 8
    {",", nullptr, nullptr, 0x1, 9, 0x1000100, -996, 0, 1, 1, 1},  // 9
    {"+", nullptr, CmdEmptyRun, 0x1000100, -1, 0x10001000, 15, 0, 1, 1, 1},  // 10
    {"~", nullptr, CmdEmptyRun, 0x1000100, -1, 0x10001000, 15, 0, 1, 1, 1},  // 11
    {"!", nullptr, CmdEmptyRun, 0x1000100, -1, 0x10001000, 15, 0, 1, 1, 1},  // 12
    {"-", nullptr, CmdEmptyRun, 0x1000100, -1, 0x10001000, 15, 0, 1, 1, 1},  // 13
    {"@@", nullptr, CmdEmptyRun, 0x1000101, 10, 0x10001001, 15, 0, 1, 1, 1},  // 14
    {"@", nullptr, CmdEmptyRun, 0x1000101, 11, 0x10001001, 15, 0, 1, 1, 1},  // 15
    {"*", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 12, 1, 1, 1, 1},  // 16
    {"/", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 12, 1, 1, 1, 1},  // 17
    {"%", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 12, 1, 1, 1, 1},  // 18
    {"+", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 11, 1, 1, 1, 1},  // 19
    {"-", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 11, 1, 1, 1, 1},  // 20
    {"<<", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 10, 1, 1, 1, 1},  // 21
    {">>", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 10, 1, 1, 1, 1},  // 22
    {"<=", nullptr, CmdEmptyRun, 0x1000100, -1, 0x1000100, 9, 1, 1, 1, 1},  // 23
    {"<", nullptr, CmdEmptyRun, 0x1000100, -1, 0x1000100, 9, 1, 1, 1, 1},  // 24
    {">=", nullptr, CmdEmptyRun, 0x1000100, -1, 0x1000100, 9, 1, 1, 1, 1},  // 25
    {">", nullptr, CmdEmptyRun, 0x1000100, -1, 0x1000100, 9, 1, 1, 1, 1},  // 26
    {"==", nullptr, CmdEmptyRun, 0x1000100, -1, 0x1000100, 8, 1, 1, 1, 1},  // 27
    {"!=", nullptr, CmdEmptyRun, 0x1000100, -1, 0x1000100, 8, 1, 1, 1, 1},  // 28
    {"&", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 7, 1, 1, 1, 1},  // 29
    {"^", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 6, 1, 1, 1, 1},  // 30
    {"|", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 5, 1, 1, 1, 1},  // 31
    {"&&", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 4, 1, 1, 1, 1},  // 32
    {"||", nullptr, CmdEmptyRun, 0x100, -1, 0x1000100, 3, 1, 1, 1, 1},  // 33
    {"=", nullptr, CmdEmptyRun, 0x1010100, -1, 0x1000100, 1, 1, 1, 1, 1},  // 34
    {"%MouseX", nullptr, CmdEmptyRun, 0x2010100, -1, 0x10001000, -997, 0, 0, 0, 1},  // 35
    {"%MouseY", nullptr, CmdEmptyRun, 0x2010100, -1, 0x10001000, -997, 0, 0, 0, 1},  // 36
    {"%MouseBL", nullptr, CmdEmptyRun, 0x2010100, -1, 0x10001000, -997, 0, 0, 0, 1},  // 37
    {"%MouseBR", nullptr, CmdEmptyRun, 0x2010100, -1, 0x10001000, -997, 0, 0, 0, 1},  // 38
    {"%Random(", nullptr, CmdEmptyRun, 0x10100, -1, 0x10001000, -997, 0, 1, 1, 1},  // 39
    {"%Random2(", nullptr, CmdEmptyRun, 0x10100, -1, 0x10001000, -997, 0, 1, 1, 1},  // 40
    {"%AINBOX(", nullptr, CmdEmptyRun, 0x10100, -1, 0x10001000, -997, 0, 4, 4, 1},  // 41
    {"%FileFlag", nullptr, CmdEmptyRun, 0x2010100, -1, 0x10001000, -997, 0, 0, 0, 1},  // 42
    {"%PADALL", nullptr, CmdEmptyRun, 0x2010100, -1, 0x10001000, -997, 0, 0, 0, 1},  // 43
    {"%BitMask(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},  // 44
    {"%SinMul(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},  // 45
    {"%CosMul(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},  // 46
    {"%Ang(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},  // 47
    {"%Dist(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},  // 48
    {"%Sqrt(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 1, 1, 1},  // 49
    {"%BitSHL(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},  // 50
    {"%BitSHR(", nullptr, CmdEmptyRun, 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},  // 51
    {"\\Shadow(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 3, 3, 0},  // 52
    {"\\ShadowR(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 3, 3, 0},  // 53
    {"\\FontCol(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 8, 8, 0},  // 54
    {"\\R(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 55
    {"\\RA(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 56
    {"\\FaceInit(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 34, 34, 0},  // 57
    {"\\FaceConv(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 7, 7, 0},  // 58
    {"\\Face(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 59
    {"\\Name(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 60
    {"\\NameR(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 61
    {"\\NameGet(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 4, 4, 0},  // 62
    {"\\Voice(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 4, 4, 0},  // 63
    {"\\SE(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 3, 3, 0},  // 64
    {"\\Efc(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 65
    {"\\EfcR(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 66
    {"\\Col(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 2, 0},  // 67
    {"\\ColS(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 4, 0},  // 68
    {"\\ColF(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 11, 0},  // 69
    {"\\DifTbl(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 10, 10, 0},  // 70
    {"\\DifCur(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 5, 5, 0},  // 71
    {"\\FaceMode(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 72
    {"\\PageKind(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 73
    {"\\WaitPos(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 3, 0},  // 74
    {"\\StandS(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 999, 0},  // 75
    {"\\StandM(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 999, 0},  // 76
    {"\\StandW(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 0, 0},  // 77
    {"\\StandE(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 0, 0},  // 78
    {"\\TextWait(", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 79
    {"\\msr", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 6, 0},  // 80
    {"\\ms", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 6, 0},  // 81
    {"\\mdr", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 6, 0},  // 82
    {"\\md", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 6, 0},  // 83
    {"\\mr", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 2, 0},  // 84
    {"\\m", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 0, 2, 0},  // 85
    {"\\$", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 86
    {"\\xp", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 87
    {"\\xi", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 88
    {"\\x", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 89
    {"\\n", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 90
    {"\\p", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 91
    {"\\eh", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 92
    {"\\e", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 93
    {"\\ea", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 94
    {"\\w", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 95
    {"\\r", nullptr, CmdEmptyRun, 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},  // 96
    {"\\vw", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 4, 4, 0},  // 97
    {"\\va", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 98
    {"\\v", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 2, 2, 0},  // 99
    {"\\tk", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 100
    {"\\t", nullptr, CmdEmptyRun, 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},  // 101
    {"DebugS", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 3, 0},  // 102
    {"DebugW", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 103
    {"DebugV", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 104
    {"DebugPrintf", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 18, 0},  // 105
    {"DebugT", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 106
    {"Connect", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 107
    {"Jump", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 108
    {"ExtJump", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 109
    {"ForceJump", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 15, 0},  // 110
    {"Call", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 111
    {"ExtCall", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 112
    {"Return", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 113
    {"ClrRet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 114
    {"GetLabel", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 115
    {"GetExtLabel", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 116
    {"CallSub", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 117
    {"ExtCallSub", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 118
    {"CallPop", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 4, 0},  // 119
    {"CallPush", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 120
    {"ReserveJump", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 4, 0},  // 121
    {"Wait", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 122
    {"WaitR", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 123
    {"If", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 124
    {"On", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 125
    {"If2", nullptr, CmdEmptyRun, 0x10101, 12, 0x1, -997, 0, 2, 2, 0},  // 126
    {"Else", nullptr, CmdEmptyRun, 0x10101, 13, 0x1, -997, 0, 1, 1, 0},  // 127
    {"EndIf", nullptr, CmdEmptyRun, 0x10101, 14, 0x1, -997, 0, 1, 1, 0},  // 128
    {"Switch", nullptr, CmdEmptyRun, 0x10101, 15, 0x1, -997, 0, 2, 2, 0},  // 129
    {"Case", nullptr, CmdEmptyRun, 0x10101, 16, 0x1, -997, 0, 2, 2, 0},  // 130
    {"EndSwitch", nullptr, CmdEmptyRun, 0x10101, 17, 0x1, -997, 0, 1, 1, 0},  // 131
    {"Continue", nullptr, CmdEmptyRun, 0x10101, 18, 0x1, -997, 0, 1, 1, 0},  // 132
    {"Break", nullptr, CmdEmptyRun, 0x10101, 19, 0x1, -997, 0, 1, 1, 0},  // 133
    {"Loop", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 134
    {"SkipReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 135
    {"FileExist", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 136
    {"SInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 137
    {"SChk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 3, 0},  // 138
    {"SMake", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 4, 0},  // 139
    {"LoadPic", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 4, 0},  // 140
    {"SAsyncCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 141
    {"SSize", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 142
    {"LoadPicAdd", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 7, 0},  // 143
    {"LoadPicAddA", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 8, 0},  // 144
    {"SMode", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 145
    {"SErase", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 1, 0},  // 146
    {"SFillR", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 6, 0},  // 147
    {"SCopy", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 148
    {"SCopyR", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 8, 8, 0},  // 149
    {"SCopyRL", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 10, 10, 0},  // 150
    {"SPrintf", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 14, 999, 0},  // 151
    {"CellTSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 152
    {"CellTReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 153
    {"CellI", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 6, 0},  // 154
    {"SCashCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 155
    {"MdlInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 156
    {"MdlChk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 157
    {"MdlLoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 158
    {"MdlErase", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 159
    {"MdlMode", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 3, 0},  // 160
    {"TweenCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 161
    {"CInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 162
    {"CChk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 163
    {"CAChk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 164
    {"CAnime", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 165
    {"CAnimeB", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 166
    {"CExtAnime", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 167
    {"CExtAnimeB", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 168
    {"CAStop", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 2, 0},  // 169
    {"CMake", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 10, 0},  // 170
    {"CMakeZ", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 9, 9, 0},  // 171
    {"ChangeZ", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 172
    {"CUpdate", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 173
    {"CShow", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 174
    {"CShowGroup", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 175
    {"CDrawMode", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 3, 0},  // 176
    {"CStencil", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 4, 0},  // 177
    {"CPos", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 7, 0},  // 178
    {"CPosZ", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 179
    {"CPosM", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 8, 0},  // 180
    {"CDrawSurf", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 181
    {"CGroup", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 182
    {"CSurf", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 183
    {"CSrc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 184
    {"CReduct", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 3, 0},  // 185
    {"CTone", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 186
    {"CMove", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 1, 0},  // 187
    {"CAlpha", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 188
    {"CCKey", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 189
    {"CRedraw", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 190
    {"CErase", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 1, 0},  // 191
    {"CReductXY", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 5, 0},  // 192
    {"CReductR", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 8, 0},  // 193
    {"CRotate", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 8, 0},  // 194
    {"CSrcA", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 6, 0},  // 195
    {"CToneC", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 196
    {"CAlphaM", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 197
    {"CSrcC", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 7, 7, 0},  // 198
    {"CSrcAC", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 8, 8, 0},  // 199
    {"CClip", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 200
    {"CExtDraw", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 201
    {"CExtPrm", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 4, 0},  // 202
    {"COvl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 203
    {"CCell", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 3, 0},  // 204
    {"CCellA", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 4, 0},  // 205
    {"CCellAB", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 4, 0},  // 206
    {"CSyncB", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 207
    {"CCopy", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 208
    {"CCopyReg", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 209
    {"CWrk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 4, 0},  // 210
    {"CLWrk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 4, 0},  // 211
    {"CAdjMsg", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 212
    {"Write", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 213
    {"DispOff", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 214
    {"FullScrMode", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 215
    {"ScreenPos", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 216
    {"ScreenClip", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 217
    {"MChkChr", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 218
    {"RedrawWait", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 219
    {"AxisMapCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 6, 0},  // 220
    {"PrmMapCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 6, 0},  // 221
    {"PalAlloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 222
    {"PalLoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 223
    {"PalFree", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 224
    {"PalGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 225
    {"PalSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 226
    {"PalSetGroup", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 7, 7, 0},  // 227
    {"LTblAlloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 228
    {"LTblLoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 229
    {"LTblFree", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 230
    {"LTblSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 231
    {"LTblSet2", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 232
    {"PDiv16Alloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 233
    {"PDiv16Free", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 234
    {"PDiv16Get", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 235
    {"PDiv16Set", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 8, 8, 0},  // 236
    {"PDiv16Auto", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 14, 0},  // 237
    {"RstExAlloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 3, 0},  // 238
    {"RstExFree", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 239
    {"RstExGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 240
    {"RstExSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 241
    {"RstExAuto", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 10, 0},  // 242
    {"GLineAlloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 243
    {"GLineLoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 244
    {"GLineFree", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 245
    {"GLineGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 6, 0},  // 246
    {"GLineSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 6, 0},  // 247
    {"GLineSet2", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 7, 0},  // 248
    {"GLineAuto", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 8, 8, 0},  // 249
    {"PDivAlloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 250
    {"PDivFree", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 251
    {"PDivGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 252
    {"PDivSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 8, 8, 0},  // 253
    {"PDivAuto", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 14, 0},  // 254
    {"GFillAlloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 7, 7, 0},  // 255
    {"GFillFree", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 256
    {"GFillGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 257
    {"GFillSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 258
    {"OvlCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 259
    {"RedrawAll", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 260
    {"ForceNoDraw", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 261
    {"PartsBuilt", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 11, 11, 0},  // 262
    {"KeyJump", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 263
    {"KeyStsGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 264
    {"KeyStsSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 265
    {"KeyMouse", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 266
    {"KeyReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 267
    {"Mouse", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 2, 0},  // 268
    {"MPos", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 269
    {"MClip", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 270
    {"MouseReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 271
    {"CurCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 272
    {"FontCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 273
    {"TSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 8, 8, 0},  // 274
    {"MsgKeySet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 9, 9, 0},  // 275
    {"MsgKeySts", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 276
    {"MsgCSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 2, 0},  // 277
    {"MsgCReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 278
    {"MsgHideGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 279
    {"MsgHideSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 280
    {"MsgHideUpd", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 281
    {"MsgHideReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 282
    {"CurHideGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 283
    {"CurHideSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 284
    {"MsgSmooth", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 285
    {"MsgRect", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 6, 0},  // 286
    {"MsgFace", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 4, 0},  // 287
    {"MsgVoice", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 6, 0},  // 288
    {"MsgReinit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 289
    {"SndInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 290
    {"Config", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 291
    {"PcmPlay", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 8, 0},  // 292
    {"PcmLoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 293
    {"PcmLPlay", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 8, 0},  // 294
    {"PcmStop", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 295
    {"PcmVol", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 296
    {"PcmGetPos", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 297
    {"MLoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 4, 0},  // 298
    {"MLPlay", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 8, 0},  // 299
    {"MPlay", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 8, 0},  // 300
    {"MStop", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 301
    {"MVol", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 302
    {"MGetPos", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 303
    {"MGetVol", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 304
    {"SeMVol", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 305
    {"VoiceMVol", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 306
    {"BgmMVol", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 307
    {"MovieS", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 10, 0},  // 308
    {"VoiceInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 6, 0},  // 309
    {"VoiceChrSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 16, 16, 0},  // 310
    {"VoiceChrGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 311
    {"SysVoice", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 6, 0},  // 312
    {"SndDCTCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 313
    {"ShellExit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 314
    {"ShellExec", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 4, 0},  // 315
    {"ExtGame", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 7, 7, 0},  // 316
    {"GameEnd", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 317
    {"MsgBox", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 318
    {"WinMenu", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 9, 0},  // 319
    {"CfgCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 320
    {"ExCmdCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 321
    {"SysReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 322
    {"DlgCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 323
    {"RegSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 324
    {"RegSetStr", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 325
    {"RegSetPath", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 326
    {"RegSetNum", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 7, 7, 0},  // 327
    {"RegLoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 328
    {"RegPrintf", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 19, 0},  // 329
    {"RegCopy", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 330
    {"RegFill", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 331
    {"RegStrLen", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 332
    {"RegStrCut", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 6, 0},  // 333
    {"RegStrEsc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 334
    {"RegCalc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 335
    {"IFNameSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 5, 5, 0},  // 336
    {"IFileChk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 337
    {"ISaveGbl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 338
    {"IGblFlgGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 339
    {"IGblFlgSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 2, 0},  // 340
    {"IGblFlgMsk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 341
    {"IGblValGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 342
    {"IGblValSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 343
    {"ILoadGbl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 344
    {"ISave", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 345
    {"ILoad", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 346
    {"ILoadCall", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 3, 0},  // 347
    {"ILoadReg", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 348
    {"IHistReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 349
    {"IHistCntGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 350
    {"IHistGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 351
    {"IPageInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 352
    {"IPageReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 353
    {"IMsgDisp", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 4, 0},  // 354
    {"IFileSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 14, 0},  // 355
    {"IFileSet2", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 9, 0},  // 356
    {"IFileNum", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 10, 0},  // 357
    {"IFileVal", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 11, 0},  // 358
    {"IFileVal2", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 11, 0},  // 359
    {"IFileStr", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 12, 0},  // 360
    {"IFileReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 361
    {"ISurfSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 362
    {"ISSurfSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 363
    {"ISurfReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 364
    {"ISSurfReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 365
    {"IChrSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 366
    {"ISChrSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 367
    {"IChrReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 368
    {"ISChrReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 369
    {"IHistRewind", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 370
    {"IHistChk", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 371
    {"IPageStart", nullptr, CmdEmptyRun, 0x10101, 20, 0x1, -997, 0, 1, 2, 0},  // 372
    {"IPageEnd", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 2, 0},  // 373
    {"ISelStart", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 374
    {"ISelEnd", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 375
    {"ISelect", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 376
    {"ISelSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 377
    {"IGblSelSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 378
    {"IGblSelDel", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 379
    {"IGblPageMode", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 380
    {"ISkipGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 381
    {"ISkipSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 382
    {"IMPlay", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 6, 0},  // 383
    {"IMStop", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 384
    {"IQSaveCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 3, 0},  // 385
    {"IChgSaveReg", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 386
    {"ISaveChgReg", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 387
    {"HistoryCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 388
    {"MenuInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 389
    {"SetMenu", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 390
    {"Menu", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 5, 0},  // 391
    {"MenuCSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 392
    {"MenuCReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 393
    {"MenuStsGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 394
    {"MenuStsSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 395
    {"SetMenuRect", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 396
    {"SMenuInit", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 0, 0, 0},  // 397
    {"SetSMenu", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 398
    {"SMenu", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 5, 0},  // 399
    {"SMenuCSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 400
    {"SMenuCReset", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 401
    {"SMenuStsGet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 402
    {"SMenuStsSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 403
    {"SEKWaitSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 6, 0},  // 404
    {"ChipMode", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 405
    {"ChipAlloc", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 7, 0},  // 406
    {"ChipPrm", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 407
    {"ChipDel", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 408
    {"ChipUpdate", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 1, 0},  // 409
    {"MWBTSet", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 4, 0},  // 410
    {"MWBTUpdate", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 6, 6, 0},  // 411
    {"ScrSnap", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 6, 0},  // 412
    {"ColFilter", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 4, 16, 0},  // 413
    {"BlurFilter", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 16, 0},  // 414
    {"GetAppInfo", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 3, 0},  // 415
    {"SetAppInfo", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 2, 0},  // 416
    {"MenuCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 999, 0},  // 417
    {"IMMCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 418
    {"EvtCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 419
    {"FreeDBCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 3, 999, 0},  // 420
    {"AutoDBCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 2, 999, 0},  // 421
    {"SLGPrmCtrl", nullptr, CmdEmptyRun, 0x10100, -1, 0x1, -997, 0, 1, 999, 0},  // 422
    {nullptr, nullptr, CmdEmptyRun, 0x0, -1, 0x0, -997, 0, 0, 0, 0},  // end record
};

namespace {

// True for the opcodes whose run slot is null, which in the table above are the closing and
// separating marks at 6 to 9. The table and this test must agree, or CmdTableReset would leave a
// different table from the one the program starts with. It goes by opcode and not by name because
// ";" stands both at 3, which has a run routine, and at 8, which has none.
bool NeverRuns(int opcode) {
  return opcode == kOpCloseParen || opcode == kOpCloseBracket || opcode == kOpArgsEnd ||
         opcode == kOpComma;
}

// One step of the hash: the old value times 137 plus the byte, wrapping at 32 bits, which is well
// defined for unsigned numbers. Multiplying the old value makes the order of the bytes count: 'a'
// (97) then 'b' (98) gives 97 * 137 + 98 = 13387, while 'b' then 'a' gives 98 * 137 + 97 = 13523.
uint32_t HashStep(uint32_t h, uint8_t byte) {
  // The byte counts as signed 8-bit: stored files carry hashes made that way.
  return h * 137u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

// Feeds a 32-bit column into the hash as four bytes, lowest first. Shifting the value instead of
// reading its memory makes the result independent of the machine's byte order. Zero bytes count as
// well, because each step multiplies: from h = 0 the word 0x10101 gives 1, 138, 18907 and, for the
// zero byte on top, 18907 * 137 = 2590259.
uint32_t HashWord(uint32_t h, uint32_t word) {
  for (int i = 0; i < 4; ++i) h = HashStep(h, static_cast<uint8_t>(word >> (8 * i)));
  return h;
}

// Runs of records without a handler of their own, by opcode.
uint32_t UnhandledRuns[kCmdCount];

// Starts at 1 because a new ScrCodeIndex has 0 in cellOpsBindings, meaning that its cell codes
// were never worked out. If this started at 0 too, such an index would look up to date before
// anything was bound. The number tells that run handlers may have changed, not which of them did.
uint32_t RunBindings = 1;

}  // namespace

// Adds one run to the opcode's tally. The record's run slot is not looked at here, so it is for
// the caller to know that the command has no handler of its own before calling.
void CmdCountUnhandled(int opcode) {
  // The range test has to come first, since the opcode goes on to index UnhandledRuns, which has
  // no element for the end record; kCmdCount itself is therefore refused. kOpEndIf and
  // kOpEndSwitch are passed over, so their tallies stay at 0 however often they are reported.
  if (opcode < 0 || opcode >= kCmdCount || opcode == kOpEndIf || opcode == kOpEndSwitch) return;
  // A full tally stays at 4294967295. One more would wrap it to 0, and the command would then read
  // as one that had never run without a handler.
  if (UnhandledRuns[opcode] == UINT32_MAX) return;
  ++UnhandledRuns[opcode];
}

// An opcode out of range gives 0, just like a command with no such runs, so the answer alone does
// not tell the two apart. The lower bound matters when the opcode comes straight from CmdFind: for
// "+" that is -1, which would otherwise index in front of the array.
uint32_t CmdUnhandledRuns(int opcode) { return opcode >= 0 && opcode < kCmdCount ? UnhandledRuns[opcode] : 0; }

// Clears the tallies and nothing else; handlers and RunBindings stay as they are. CmdTableReset
// calls it so that counting starts from nothing together with the emptied table.
void CmdUnhandledReset() {
  for (uint32_t& n : UnhandledRuns) n = 0;
}

// Compares whole names, case and opening bracket included: "Menu" gives 391 and is not confused
// with MenuCtrl at 417, and "%Random(" is found where "%Random" is not. A null name, an unknown
// name and a name on two records all give -1. 0 is a real answer, the opcode of MsgOut, so callers
// must test for a negative result and not for zero.
int CmdFind(const char* name) {
  if (!name) return -1;
  int found = -1;
  // The bound leaves out the end record, whose null name must not reach strcmp. The loop goes on
  // after the first hit, because only a walk through the rest of the table can show that the name
  // is not used again.
  for (int i = 0; i < kCmdCount; ++i) {
    if (std::strcmp(CmdTable[i].name, name) != 0) continue;
    // Two records of one name differ in use: "-" at 13 takes no left operand and "-" at 20 takes
    // one. Returning the first would bind a handler to one of them with no sign that the other was
    // left out. Records like these are reached with CmdBindRunAt and CmdBindCompileAt.
    if (found >= 0) return -1;  // shared name: bind by opcode
    found = i;
  }
  // Still -1 when no name matched, so an unknown name needs no branch of its own.
  return found;
}

// Returns 1 when the handler was stored, or 0 with the table and RunBindings unchanged. A second
// binding of the same opcode simply replaces the first. The handler is stored as given, and the
// opcodes that NeverRuns names are accepted like the others; it is CmdTableReset that makes them
// null again.
int CmdBindRunAt(int opcode, CmdRunFn run) {
  // The end record at kCmdCount is refused, so its run slot keeps CmdEmptyRun, although
  // CmdBindCompileAt does accept that opcode. The test for a negative opcode is what CmdBindRun
  // relies on when its name was not found.
  if (opcode < 0 || opcode >= kCmdCount) return 0;
  CmdTable[opcode].run = run;
  // Moved on with each binding, even when the handler was already in the slot, because the old
  // content is not compared. From 4294967295 the increment gives 0, which is replaced by 1 at
  // once, so callers never see 0.
  if (++RunBindings == 0) RunBindings = 1;  // 0 stays "never worked out"
  return 1;
}

// Meant to be compared for equality and not for order, since the count begins again at 1 after
// 4294967295. Whoever derives something from the run handlers stores this number beside it, as
// ScrCodeIndex has cellOpsBindings for; a different number later means that handlers were bound or
// reset in between.
uint32_t CmdRunBindings() { return RunBindings; }

// Passes CmdFind's answer on untested, because CmdBindRunAt turns down -1 itself. The result is
// therefore 0 both for a name the table lacks and for a shared one: "IPageStart" binds record 372
// and gives 1, while "+" gives 0 and leaves records 10 and 19 alone.
int CmdBindRun(const char* name, CmdRunFn run) { return CmdBindRunAt(CmdFind(name), run); }

// Leaves RunBindings as it is, unlike CmdBindRunAt: that number stands for the run handlers alone,
// so a new compile routine does not make existing cell codes look out of date.
int CmdBindCompileAt(int opcode, CmdCompileFn compile) {
  // The test is `>` and not `>=` because the end record has a compile slot that may be bound.
  // Opcode kCmdCount is thus accepted here, and kCmdCount + 1 is the first one refused at the
  // upper end.
  if (opcode < 0 || opcode > kCmdCount) return 0;
  CmdTable[opcode].compile = compile;
  return 1;
}

// Gives 0 without touching a slot when the name is unknown or stands on two records. No name leads
// to the end record, since CmdFind does not search it; its compile slot is set through
// CmdBindCompileAt with kCmdCount or through CmdBindCompileAll.
int CmdBindCompile(const char* name, CmdCompileFn compile) {
  int opcode = CmdFind(name);
  return opcode < 0 ? 0 : CmdBindCompileAt(opcode, compile);
}

// Overwrites the whole compile column, so a command that needs a routine of its own has to be
// bound after this call; a binding made before it is lost. Passing null empties the column, as
// CmdTableReset does.
void CmdBindCompileAll(CmdCompileFn compile) {
  // CmdTable has kCmdCount + 1 elements, and the `<=` takes in the last of them, the end record.
  // With `<` that record would keep whatever compile routine it had before.
  for (int i = 0; i <= kCmdCount; ++i) CmdTable[i].compile = compile;
}

// Puts both handler columns back to what the table's initialiser gives them. The fixed columns are
// not touched, so opcodes, names and CmdTableHash stay the same. Everything CmdBindAll put into
// the table is gone afterwards, and it has to be called again before the commands act.
void CmdTableReset() {
  for (int i = 0; i <= kCmdCount; ++i) {
    CmdTable[i].compile = nullptr;
    // The marks that NeverRuns names get null and not CmdEmptyRun, just as the initialiser has
    // them. The end record, which this loop also reaches, gets CmdEmptyRun.
    CmdTable[i].run = NeverRuns(i) ? nullptr : CmdEmptyRun;
  }
  // The loop writes the slots directly instead of going through CmdBindRunAt, so the number has to
  // be moved on here, once for the whole table. Without this step, cell codes worked out for the
  // handlers just removed would still carry the current number.
  if (++RunBindings == 0) RunBindings = 1;  // 0 stays "never worked out"
  CmdUnhandledReset();
}

// Hashes exactly `length` bytes; a zero byte does not end the text but is hashed like the others.
// "If" gives 73 * 137 + 102 = 10103, and 10103 - 2 * 4014 = 2075. Results run from 0 to 4013, so
// different texts can share one, and equal hashes do not prove equal texts. With a length of 0 or
// less nothing is read and the result is 0.
uint32_t ScrHash(const char* bytes, int length) {
  uint32_t h = 0;
  // Plain char is signed on some platforms and unsigned on others. The cast to uint8_t passes on
  // the bare bits, and HashStep then applies the sign in the same way everywhere.
  for (int i = 0; i < length; ++i) h = HashStep(h, static_cast<uint8_t>(bytes[i]));
  // The remainder is taken once, after the sum has wrapped at 32 bits; taking it inside the loop
  // would give other numbers. The single byte 0x82 leaves 4294967170 in h, whose remainder is
  // 3226, whereas -126 reduced modulo 4014 without the wrap would be 3888.
  return h % 4014u;
}

// Runs the records into one value in table order, so moving a record, renaming it or changing one
// of its numbers, say Menu's maximum of 5 right operands to 6, as a rule changes the result. With
// only 4014 possible results, two different tables can still agree. An empty table gives 0.
uint32_t ScrCmdTableHash(const CmdRec* table, int count) {
  uint32_t h = 0;
  // Stops at `count` or at the first null name, whichever comes first. A count that includes the
  // end record therefore gives the same hash as one that stops before it. A table without an end
  // record needs an exact count.
  for (int i = 0; i < count && table[i].name; ++i) {
    const CmdRec& r = table[i];
    // Neither the closing zero nor the length of the name goes in, and h carries on from the
    // record before. The eight words that follow are what separates one name from the next.
    for (const char* p = r.name; *p; ++p) h = HashStep(h, static_cast<uint8_t>(*p));
    // The order of these columns is part of the hash: each step multiplies what came before, so
    // exchanging two of the lines would give another number for an unchanged table. The compile
    // and run pointers are left out, because their addresses can differ between builds and binding
    // a handler would otherwise change the hash.
    h = HashWord(h, r.flags);
    // An id of -1 converts to 0xFFFFFFFF, and HashStep takes each of its four 0xFF bytes as -1.
    // From h = 0 that would run through -1, -138 and -18907 to -2590260, which is kept as
    // 4292377036.
    h = HashWord(h, static_cast<uint32_t>(r.structId));
    h = HashWord(h, r.lookupMask);
    // Negative in many records. -997 goes in as 0xFFFFFC1B, lowest byte first: 0x1B, 0xFC, 0xFF
    // and 0xFF, which HashStep adds as 27, -4, -1 and -1.
    h = HashWord(h, static_cast<uint32_t>(r.precedence));
    h = HashWord(h, static_cast<uint32_t>(r.leftOperands));
    h = HashWord(h, static_cast<uint32_t>(r.minRight));
    h = HashWord(h, static_cast<uint32_t>(r.maxRight));
    h = HashWord(h, static_cast<uint32_t>(r.yields));
  }
  // At most 4013, which fits in 12 bits and leaves CmdTableHash room to move it into the upper
  // half of a word.
  return h % 4014u;
}

// Packs the table's hash into the upper 16 bits and its number of records into the lower 16. Two
// tables of different length therefore differ here even when their hashes happen to be equal.
uint32_t CmdTableHash() {
  // Worked out on the first call and then kept for the rest of the run. That is enough because
  // neither binding nor CmdTableReset writes a column that goes into the hash, so it does not
  // matter whether the first call comes before or after CmdBindAll.
  static const uint32_t hash = [] {
    // Counts up to the null name and so leaves out the end record; the table above comes to 423
    // records, opcodes 0 to 422. The loop has no other bound, so the table must keep its end
    // record.
    int count = 0;
    while (CmdTable[count].name) ++count;
    // The hash is below 4014, so the shift loses no bits, and 423 is far below 65536, so the sum
    // carries nothing into the upper half. A hash of 1000 would give 1000 * 65536 + 423 =
    // 65536423; shifting that right by 16 gives 1000 back, and its low 16 bits give 423.
    return (ScrCmdTableHash(CmdTable, count) << 16) + static_cast<uint32_t>(count);
  }();
  return hash;
}
