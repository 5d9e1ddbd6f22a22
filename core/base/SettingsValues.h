#pragma once

#include <string>

// Settings-file access with the system's value conventions. Every function takes the full path
// of the file; reads never fail (an absent file, section or key gives the default).
namespace SettingsValues {

// Default passed to text reads; a result equal to it means "absent".
extern const char* const NoData;
// Default passed to integer reads; a result equal to it means "absent".
constexpr long IntNotFound = -30000;
// Value of a text that is not a number.
constexpr double NotANumberValue = -1.23456789E-300;

std::string getIniStr(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultText);
// found is false when the value equals "no data" in any letter case.
void getIniStrCheckFound(const std::string& file, const std::string& section,
                         const std::string& key, std::string& text, bool& found);
// found is false only when the value is exactly "no data".
void getIniStrCheckFoundExact(const std::string& file, const std::string& section,
                              const std::string& key, std::string& text, bool& found);
void writeIniStr(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& text);
// True when the value is not empty and starts with "T" or "t".
bool iniSettingTrue(const std::string& file, const std::string& section, const std::string& key);
void writeIniBool(const std::string& file, const std::string& section, const std::string& key,
                  bool flag);
bool rawFileCompressed(const std::string& setFile);
// Adds one to a 16-bit counter (absent gives 1) and stores it. Throws NumberedError 6
// (overflow) without writing when the stored count is 32767 or not a 16-bit value.
int iniReadIncrementReturn(const std::string& file, const std::string& section,
                            const std::string& key);
// value is the 16-bit value; found is false for an absent key or a value of -30000.
void getIniIntCheckFound(const std::string& file, const std::string& section,
                         const std::string& key, int& value, bool& found);
// Accepts "." or "," as decimal separator; anything beyond one number is rejected and gives
// NotANumberValue with found false.
void parseDoubleCheckFound(const std::string& text, double& value, bool& found);
// Every a replaced by b. Throws NumberedError 3130 when a or b is not exactly one character.
std::string replaceChar(const std::string& text, const std::string& a, const std::string& b);
// Multi-line text: one leading "\" removed and each "[nl]" turned into CR LF. When absent,
// text is left unchanged.
void getIniTextCheckFound(const std::string& file, const std::string& section,
                          const std::string& key, std::string& text, bool& found);
// getIniTextCheckFound without the cut at 707 characters: a comment is kept whole.
void getIniWholeTextCheckFound(const std::string& file, const std::string& section,
                               const std::string& key, std::string& text, bool& found);

} // namespace SettingsValues
