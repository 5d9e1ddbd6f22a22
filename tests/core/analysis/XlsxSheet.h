#pragma once

#include <map>
#include <string>

// The cells of a workbook's first worksheet, read without the library that wrote it: the zip
// container through its central directory, the deflated parts through zlib, and just enough
// XML to pick out the cells. Throws std::runtime_error for anything it cannot read.
struct XlsxCell {
    bool isText = false;
    std::string text; // a text cell's text, or a number cell's digits as stored
    double number = 0;
};

// One part of a zip file, inflated.
std::string readZipEntry(const std::string& zipPath, const std::string& entryName);
// Cells by reference ("B7").
std::map<std::string, XlsxCell> readFirstSheet(const std::string& xlsxPath);
