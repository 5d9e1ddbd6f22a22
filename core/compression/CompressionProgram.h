#pragma once

#include <string>

// The exchange with the compression program through section "Compression" of the program
// configuration file: one conversion of a raw data file into a compressed one, or back.
namespace CompressionProgram {

// The message shown when the program cannot be started.
extern const char* const TooDeepText;

// The path unchanged when the file exists; empty otherwise (there are no short names here).
std::string shortPathName(const std::string& path);
// Creates an empty file unless one exists; an existing file is left unchanged.
void makeFileIfMissing(const std::string& path);

// One run of the compression program over source -> target: true when it wrote "Done" and no
// "Error", and the target holds exactly the source's data (a compressed file expands to the
// source's bytes, an expanded one equals the source's expansion). The run holds the lock of the
// program configuration file from its first write into "Compression" until the program has
// ended, so that conversions in other processes never share the exchange. The wait ends in
// failure when the program exits without "Done", or after the wait limit (the program is then
// stopped); the program never outlives its caller. Window events run between polls.
bool compressByProgram(const std::string& source, const std::string& target);
bool expandByProgram(const std::string& source, const std::string& target);

// A run as above, with the reason of a failure (empty on success).
struct Conversion {
    bool ok = false;
    std::string cause;
    bool notStarted = false; // the program could not be started at all
};
Conversion convertByProgram(const std::string& source, const std::string& target);

// The compression program: services().compressionProgram when given, else $QN2_EXPANDV when
// set, else "expandv" in the program's folder. One run waits services().compressionWaitMs.
std::string compressionProgram();

} // namespace CompressionProgram
