// What a game maker sees of a broken script: besides the system's own boxes
// and texts, every compile error and every script fault goes to stderr as one
// line, "file:line: message", and is counted.
#pragma once

#include <cstdint>

extern int32_t ScrCompileErrorTotal;  // compile errors since start-up (or the last reset)
extern int32_t VMFaultTotal;          // script faults since start-up

// The script the compiler works on (its name as loaded), or null when none.
void ScrReportSetFile(const char* name);
// What the next compile error is about (a command, label or token), or null.
void ScrReportSetSubject(const char* bytes, int32_t length);
// A compile message of the system ("Script Compile Error:Undefined command.\n[...]")
// at the compiler's current line: printed as "file:line: Undefined command: name".
void ScrReportCompileError(const char* systemText);
// A compile error the system has no text for, at a line of the source.
void ScrReportCompileErrorAt(int32_t line, const char* message);
// A script fault of the running statement: "file:line: message: name"; name may be null.
void VMReportFault(const char* systemText, const char* name);
// The 1-based line of a byte offset into a text.
int32_t ScrLineOfOffset(const char* text, int32_t length, uint32_t offset);

void ScrReportReset();  // counts to 0, no file or subject (tests)
