// What every fuzz target shares: a private folder for the files a run writes, the input
// written there as a real file so that readers take the path a user's file takes, and a
// logger that neither writes a log file nor ends the process.
#pragma once

#include "assertlog.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{

// Once per process: makes the private folder (in memory where the machine has /dev/shm, and
// removed at exit; the current folder is left as it is), silences the logger (warnings are
// the expected answer to bad bytes and would cost a file write each), makes fatal assertions
// throw and sends dump output to /dev/null.
void startUp();

// path of name in the private folder.
std::string fileIn(const char* name);

// Writes the bytes to name in the private folder, replacing what was there; returns its path.
std::string writeInput(const char* name, const std::uint8_t* data, std::size_t size);

// Reads a whole file of the private folder.
std::string readFile(const std::string& path);

// A fatal assertion reached from file content: bad content must only warn. Printed once per
// source position with the input, which is also kept as fatal-<line>-<basename> in the
// folder the fuzzer was started from so that it can be replayed.
void reportFatal(const AssertException& e, const std::uint8_t* data, std::size_t size);

// Reads every byte of a block, so that an overlong size or a stale pointer shows up under
// AddressSanitizer; the result only keeps the reads from being optimised away.
std::uint32_t touch(const std::uint8_t* bytes, std::int64_t size);

// Ends the run with a message: a property of the readers that does not hold.
[[noreturn]] void fail(const char* what);

} // namespace fuzz
