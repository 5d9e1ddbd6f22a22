#pragma once

#include <functional>
#include <string>
#include <vector>

// The copying of a data set's files under a new name, converting its data file on the way
// (CompressionProgram).
namespace DataSetCopy {

// True when base + one of the extensions names an existing file.
bool anyTargetFileExists(const std::string& base, const std::string& ext1, const std::string& ext2,
                          const std::string& ext3);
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
std::vector<std::string> targetFilesOfCopy(bool compress, bool sourceCompressed,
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
bool copyDataSetFiles(bool compress, bool sourceCompressed, const std::string& sourceBase,
                      const std::string& newName, const std::string& targetFolder,
                      const std::function<void()>& showIntroBox = {});

} // namespace DataSetCopy
