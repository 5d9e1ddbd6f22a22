#pragma once

#include <string>

namespace mlUtils {

// Each line break replaced by "[nl]": CR LF, a lone CR and a lone LF (Windows and this
// platform's breaks), so that no break reaches a one-line value.
std::string sLineBreaksToNl(const std::string& text);
// Modal message box titled "  Message"; "[nl]" becomes a line break.
void ShowMessage(const std::string& text);
// True when a file (not a folder) of that path exists, hidden files included.
bool bFileExists(const std::string& path);
// The program's own folder followed by one "/".
std::string sProgramFolder();
// Removes one trailing "/" if present.
std::string sNoTrailingBackslash(const std::string& path);
std::string sFileNameOnly(const std::string& path);
// Opens a manual: a name with blanks is looked for with "_" in their place in the program's
// folder, after renaming the file at path likewise; shows "Error - cannot find file ..." when
// it is still missing. Falls back to the path as given when the target cannot be opened.
void OpenDocument(const std::string& path);

} // namespace mlUtils
