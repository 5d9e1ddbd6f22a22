#pragma once

#include <functional>
#include <string>
#include <vector>

// The exchange with the compression program through section "Compression" of the program
// configuration file, and the copying of a data set's files with conversion of its data file.
namespace Compress_Vista {

// True when base + one of the extensions names an existing file.
bool bAnyTargetFileExists(const std::string& base, const std::string& ext1, const std::string& ext2,
                          const std::string& ext3);
// The path unchanged when the file exists; empty otherwise (there are no short names here).
std::string sShortPathName(const std::string& path);
// Creates an empty file unless one exists; an existing file is left unchanged.
void MakeFileIfMissing(const std::string& path);

// One run of the compression program over source -> target: true when it wrote "Done" and no
// "Error". The wait ends in failure when the program exits without "Done", or after the wait
// limit (the program is then stopped). Window events run between polls.
bool bCompressByProgram(const std::string& source, const std::string& target);
bool bExpandByProgram(const std::string& source, const std::string& target);

// The files a copy of the data set source base -> target folder / new name would write, in
// the listing's order: each source base + ".*" file under the new name, the data file's
// extension changed when it is converted.
std::vector<std::string> TargetFilesOfCopy(bool compress, bool sourceCompressed,
                                           const std::string& sourceBase,
                                           const std::string& newName,
                                           const std::string& targetFolder);

// Copies every file of a data set, compressing or expanding its data file on the way, with
// progress in the bottom message line and the reports "Copying Finished" or the data-not-saved
// warning. Never overwrites a file: when a target file exists nothing is copied and the warning
// is shown. showIntroBox runs at the end either way. True when every file was written.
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

} // namespace Compress_Vista
