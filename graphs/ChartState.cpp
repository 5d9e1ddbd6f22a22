/*
 * Saves and loads a chart's titles, font flags, title colours, axis range and annotations as a
 * plot file of key=value lines under [chart] and one [AnnotationN] section per annotation. save
 * builds the whole text in memory, writes it to a ".tmp" file beside the target and renames it
 * over the target. load reads each key back through the settings helpers, falling back to zero,
 * empty or the flag helper's answer for anything absent, and fills the caller's state only once
 * every key has been read.
 */
#include "graphs/ChartState.h"

#include "settings/IniFile.h"
#include "settings/iniFunctions.h"
#include "settings/mlUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Numbers are written with all the digits a double needs to come back unchanged.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string flag(bool b) {
    return b ? "T" : "F";
}

void line(std::ostringstream& out, const std::string& key, const std::string& value) {
    out << key << "=" << value << "\r\n";
}

// Gives def both when the key is absent and when its text does not parse as a number, so with def
// 0 a line "XMin=abc" loads as 0.
double readNum(const std::string& path, const std::string& section, const std::string& key,
               double def) {
    const auto v = IniFile::readValue(path, section, key);
    if (!v) {
        return def;
    }
    double d = def;
    bool found = false;
    iniFunctions::ParseDoubleCheckFound(*v, d, found);
    return found ? d : def;
}

// A key that is not found reads as an empty string rather than whatever the helper left in text.
std::string readText(const std::string& path, const std::string& section, const std::string& key) {
    std::string text;
    bool found = false;
    iniFunctions::GetIniTextCheckFound(path, section, key, text, found);
    return found ? text : std::string();
}

bool readFlag(const std::string& path, const std::string& section, const std::string& key) {
    return iniFunctions::bIniSettingTrue(path, section, key);
}

} // namespace

namespace PlotFile {

bool save(const std::string& path, const ChartState& s) {
    // Written whole in one go: a plot file is small and always rewritten entirely.
    std::ostringstream out;
    out << "[chart]\r\n";
    line(out, "MainTitle", mlUtils::sLineBreaksToNl(s.mainTitle));
    line(out, "SubTitle", mlUtils::sLineBreaksToNl(s.subTitle));
    line(out, "XAxisTitle", mlUtils::sLineBreaksToNl(s.xAxisTitle));
    line(out, "YAxisTitle", mlUtils::sLineBreaksToNl(s.yAxisTitle));
    line(out, "MainBold", flag(s.mainBold));
    line(out, "MainItalic", flag(s.mainItalic));
    line(out, "MainUnderline", flag(s.mainUnderline));
    line(out, "SubBold", flag(s.subBold));
    line(out, "SubItalic", flag(s.subItalic));
    line(out, "SubUnderline", flag(s.subUnderline));
    line(out, "XAxisTitleColour", std::to_string(s.xAxisTitleColour));
    line(out, "YAxisTitleColour", std::to_string(s.yAxisTitleColour));
    line(out, "HasRange", flag(s.hasRange));
    line(out, "XMin", num(s.xmin));
    line(out, "XMax", num(s.xmax));
    line(out, "YMin", num(s.ymin));
    line(out, "YMax", num(s.ymax));
    line(out, "ShowAnnotations", flag(s.showAnnotations));
    // The count lets load know how many annotation sections to read; sections are numbered from 1,
    // so the third annotation goes under [Annotation3], matching load's loop that starts at i = 1.
    line(out, "NrAnnotations", std::to_string(s.annotations.size()));
    for (std::size_t i = 0; i < s.annotations.size(); ++i) {
        const auto& a = s.annotations[i];
        out << "[Annotation" << i + 1 << "]\r\n";
        line(out, "Type", std::to_string(a.type));
        line(out, "X", num(a.x));
        line(out, "Y", num(a.y));
        line(out, "Text", mlUtils::sLineBreaksToNl(a.text));
        line(out, "Colour", std::to_string(a.colour));
    }
    // Writing beside the target and renaming means a failed write leaves any existing plot file at
    // path as it was.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << out.str();
        // A stream that failed to open also fails here, so an unopenable tmp path and a failed
        // write both end with false and no tmp file left behind.
        if (!f.flush()) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The error_code overload reports a failed rename through ec instead of throwing, so save
    // always answers with a bool.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool load(const std::string& path, ChartState& s) {
    // A missing file returns false and leaves s untouched.
    if (!mlUtils::bFileExists(path)) {
        return false;
    }
    // Filling a fresh ChartState and assigning it at the end drops any annotations s held before,
    // instead of appending to them.
    ChartState r;
    r.mainTitle = readText(path, "chart", "MainTitle");
    r.subTitle = readText(path, "chart", "SubTitle");
    r.xAxisTitle = readText(path, "chart", "XAxisTitle");
    r.yAxisTitle = readText(path, "chart", "YAxisTitle");
    r.mainBold = readFlag(path, "chart", "MainBold");
    r.mainItalic = readFlag(path, "chart", "MainItalic");
    r.mainUnderline = readFlag(path, "chart", "MainUnderline");
    r.subBold = readFlag(path, "chart", "SubBold");
    r.subItalic = readFlag(path, "chart", "SubItalic");
    r.subUnderline = readFlag(path, "chart", "SubUnderline");
    r.xAxisTitleColour = IniFile::readInt(path, "chart", "XAxisTitleColour", 0);
    r.yAxisTitleColour = IniFile::readInt(path, "chart", "YAxisTitleColour", 0);
    r.hasRange = readFlag(path, "chart", "HasRange");
    r.xmin = readNum(path, "chart", "XMin", 0);
    r.xmax = readNum(path, "chart", "XMax", 0);
    r.ymin = readNum(path, "chart", "YMin", 0);
    r.ymax = readNum(path, "chart", "YMax", 0);
    r.showAnnotations = readFlag(path, "chart", "ShowAnnotations");
    const long n = IniFile::readInt(path, "chart", "NrAnnotations", 0);
    // A missing or negative count reads no annotations; the upper limit keeps a damaged count such
    // as 2000000000 from driving millions of section reads.
    for (long i = 1; i <= n && i <= 100000; ++i) {
        const std::string sec = "Annotation" + std::to_string(i);
        ChartAnnotation a;
        a.type = static_cast<int>(IniFile::readInt(path, sec, "Type", 0));
        a.x = readNum(path, sec, "X", 0);
        a.y = readNum(path, sec, "Y", 0);
        a.text = readText(path, sec, "Text");
        a.colour = IniFile::readInt(path, sec, "Colour", 0);
        r.annotations.push_back(a);
    }
    s = r;
    return true;
}

} // namespace PlotFile
