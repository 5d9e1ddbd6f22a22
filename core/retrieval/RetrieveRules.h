#pragma once

#include <ctime>
#include <string>
#include <vector>

// The rules of the retrieval and programming windows that need no window: texts of the time
// and date, names for new data sets, the name and unit-resistance checks, the key filters, the
// free-space warnings and the characters a set file cannot hold.
namespace RetrieveRules {

// Folders need this much free space (MB of 1,048,576 bytes) before a test is stored: the raw
// data file is 2 MB and the set file a few kilobytes.
constexpr long MinMegabytesToStore = 3;
constexpr double MinUnitResistance = 0.8;  // ohms per metre or foot
constexpr double MaxUnitResistance = 1800; // ohms per metre or foot

// "02:15 PM": hour of 12 and minutes, two digits each.
std::string mediumTime(const std::tm& t);
// "03 Mar 2010".
std::string dayMonthYear(const std::tm& t);
// "02:15 PM on 03 Mar 2010", the "Date Downloaded" of a new set.
std::string timeAndDate(const std::tm& t);
// The name used when the proposed one is taken: "M2010_3Mar14h05m09" (day and hour without
// leading zeros, hour 0-23).
std::string timeBasedName(const std::tm& t);

// Whether any file of folder matches name + "??.???": each "?" matches one character or none
// at the end of the name part or of the extension; letter case does not count. False when the
// folder cannot be read.
bool nameInUse(const std::string& folder, const std::string& name);
// The name to store under: name itself, or with "_b_", then also "_c_" appended when those
// are in use. Empty when all three are in use.
std::string freeName(const std::string& folder, const std::string& name);

// Keys of the name box: letters A-Z and a-z, digits, "_" and backspace (8).
bool nameKeyAllowed(int key);
// Keys of the unit-resistance box: digits, ".", "," and backspace (8).
bool unitResKeyAllowed(int key);
// The text with every character the box would not take removed (for pasted text).
std::string nameCharactersOnly(const std::string& text);
std::string unitResCharactersOnly(const std::string& text);
// Not empty and made of name characters only.
bool nameValid(const std::string& name);

// The messages of the unit-resistance check, in order; empty when the value is accepted
// (0.8 to 1800, "." or "," as decimal separator).
std::vector<std::string> unitResistanceMessages(const std::string& text);

// "123 MB free", or "unknown" for a negative value.
std::string freeSpaceCaption(long megabytes);
// The warning for the free space of drive, or empty; no warning for a negative (unknown)
// value. "[nl]" marks the line breaks.
std::string freeSpaceWarning(long megabytes, const std::string& drive);
// The mounted file system (the longest mount point) that holds folder; "/" when none does.
std::string driveOfFolder(const std::string& folder, const std::vector<std::string>& mounts);

// Each character of UTF-8 text that Windows-1252 cannot hold, once, in order of appearance,
// as "Ж (U+0416)". Bytes that are not UTF-8 count as U+FFFD.
std::vector<std::string> unholdableCharacters(const std::string& utf8);
// The question asked before such a comment is stored.
std::string unholdableQuestion(const std::vector<std::string>& characters);
// The text as a set file keeps it: each character Windows-1252 cannot hold becomes "?".
std::string holdableText(const std::string& utf8);

} // namespace RetrieveRules
