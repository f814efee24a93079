#pragma once

// Every exit code the program ends with. main returns the usage and failure
// codes itself; a command's run() returns one of the others.
namespace nvs
{
// The command succeeded; for check_gost, every file is validly signed.
constexpr int SuccessExitCode = 0;
// check_gost: a signature was found and does not hold.
constexpr int NotValidExitCode = 41;
// check_gost: no signature covers the file.
constexpr int NotFoundExitCode = 42;
// Every usage and help path.
constexpr int UsageExitCode = 160;
// An exception reached main, or a check ended with an undefined result.
constexpr int FailureExitCode = 255;
}  // namespace nvs
