#pragma once

#include <string>

// The system's message boxes and the "[nl]" convention for line breaks in stored and shown
// texts. Everything shown goes through userInteraction().
namespace Messages {

// Each line break replaced by "[nl]": CR LF, a lone CR and a lone LF (Windows and this
// platform's breaks), so that no break reaches a one-line value.
std::string lineBreaksToNl(const std::string& text);
// Each "[nl]" replaced by CR LF.
std::string nlToLineBreaks(const std::string& text);
// Modal message box titled "  Message"; "[nl]" becomes a line break.
void showMessage(const std::string& text);
// Modal message box with the given title and an OK button; "[nl]" becomes a line break.
void showTitledMessage(const std::string& title, const std::string& text);
// Opens a manual: a name with blanks is looked for with "_" in their place in the program's
// folder, after renaming the file at path likewise; shows "Error - cannot find file ..." when
// it is still missing. Falls back to the path as given when the target cannot be opened.
void openDocument(const std::string& path);

} // namespace Messages
