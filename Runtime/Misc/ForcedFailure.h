#pragma once
// Deliberate failures, for testing how crashes are caught and reported: scripts ask for them by number.
//
// Mode 0 prints a console line and ends the process with SIGSEGV (raised, not provoked: a null dereference is
// undefined behaviour an optimiser may remove), 1 logs a fatal error and returns, 2 aborts; any other mode
// returns without doing anything.

#include <cstdint>

void CommitSuicide(int32_t mode);
