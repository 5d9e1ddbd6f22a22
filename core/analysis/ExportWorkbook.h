#pragma once

#include <string>
#include <vector>

// The workbook of the spreadsheet export: one worksheet, the rows of the export in blocks of
// 65,000 side by side (block j in columns 2j and 2j + 1, from row 7), each block headed by the
// information text in row 5 and the column texts in row 6. Rows and columns here are 1-based.
namespace ExportWorkbook {

// Writes the workbook at path; times[k] and values[k] are row k of the export. A value that is
// not finite leaves its cell empty. Throws NumberedError when the workbook cannot be written
// completely; a partial file may remain at path for the caller to remove.
void write(const std::string& path, const std::string& info, const std::string& timeHeader,
           const std::string& valueHeader, const std::vector<double>& times,
           const std::vector<double>& values);

// Reads the worksheet part of a finished workbook back and checks that it is whole: the zip
// entry inflates to its recorded size, the sheet's last row is lastRow and its closing tag is
// there. The writer library does not report every failed write of its scratch files, so a full
// disk could otherwise pass as a finished workbook. Throws NumberedError.
void checkComplete(const std::string& path, long lastRow);

} // namespace ExportWorkbook
