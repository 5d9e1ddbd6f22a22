#pragma once

#include <functional>
#include <string>
#include <vector>

// The exchange with the compression program through section "Compression" of the program
// configuration file, and the copying of a data set's files with conversion of its data file.
namespace DataSetCopy {

// True when base + one of the extensions names an existing file.
bool bAnyTargetFileExists(const std::string& base, const std::string& ext1, const std::string& ext2,
                          const std::string& ext3);
// The path unchanged when the file exists; empty otherwise (there are no short names here).
std::string sShortPathName(const std::string& path);
// Creates an empty file unless one exists; an existing file is left unchanged.
void MakeFileIfMissing(const std::string& path);

// One run of the compression program over source -> target: true when it wrote "Done" and no
// "Error", and the target holds exactly the source's data (a compressed file expands to the
// source's bytes, an expanded one equals the source's expansion). The run holds the lock of the
// program configuration file from its first write into "Compression" until the program has
// ended, so that conversions in other processes never share the exchange. The wait ends in
// failure when the program exits without "Done", or after the wait limit (the program is then
// stopped); the program never outlives its caller. Window events run between polls.
bool bCompressByProgram(const std::string& source, const std::string& target);
bool bExpandByProgram(const std::string& source, const std::string& target);

// A run as above, with the reason of a failure (empty on success).
struct Conversion {
    bool ok = false;
    std::string cause;
};
Conversion convertByProgram(const std::string& source, const std::string& target);

// The source base of a copy of the set file setFile: its path without its extension, so that a
// set named t.1.qn2 keeps its whole name ("t.1").
std::string sourceBaseOfSet(const std::string& setFile);

// The first entry of folder named name or name + ".*" (any kind of file, folders and links
// included), or empty when there is none: a copy under that name must not adopt or meet it.
// Removes first what copies killed while they wrote into folder left behind.
std::string fileOfNameAt(const std::string& folder, const std::string& name);

// The files a copy of the data set source base -> target folder / new name would write, in
// the listing's order: each source base + ".*" file under the new name, the data file's
// extension changed when it is converted.
std::vector<std::string> TargetFilesOfCopy(bool compress, bool sourceCompressed,
                                           const std::string& sourceBase,
                                           const std::string& newName,
                                           const std::string& targetFolder);

// Copies every file of a data set, compressing or expanding its data file on the way, with
// progress in the bottom message line and the reports "Copying Finished" or the data-not-saved
// warning, whose second line says why. The source is read under the shared lock of its set
// file. The copy is built in a hidden staging folder in the target folder and appears under its
// final names only when whole, its set file last; a failed copy leaves nothing there. It is
// refused, before anything is written, when any file of the new name exists in the target
// folder, when the data file is missing, not a regular file or does not expand, and when a
// target path is longer than the file system allows. showIntroBox runs at the end either way.
// True when every file was written.
bool CopyDataSetFiles(bool compress, bool sourceCompressed, const std::string& sourceBase,
                      const std::string& newName, const std::string& targetFolder,
                      const std::function<void()>& showIntroBox = {});

// The compression program: $QN2_EXPANDV when set, else "expandv" in the program's folder, else
// in its parent folder.
std::string sCompressionProgram();
// Replaces the program (tests); empty restores the search above.
void SetCompressionProgram(const std::string& path);
// Longest wait for one run, in milliseconds (60,000 unless changed; tests shorten it).
void SetProgramWaitLimit(int milliseconds);

} // namespace DataSetCopy
