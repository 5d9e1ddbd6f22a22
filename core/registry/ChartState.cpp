/*
 * Writes a sub-graph chart's state to a plot file and reads it back. save builds the whole text in
 * memory, a [chart] section with the titles, styles, colours, range and annotation count, then one
 * numbered section per annotation, and replaces the file in one atomic write. load reads every
 * section once into a map, and PlotValues answers each key from one section with the conversions
 * and defaults the reader needs. The result is built in a separate ChartState and copied out only
 * at the end, so the caller's state stays untouched on any false answer.
 */
#include "core/registry/ChartState.h"

#include "core/base/AtomicFile.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/Paths.h"
#include "core/base/SettingsValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace {

// Numbers are written with all the digits a double needs to come back unchanged.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Every line break (CR LF, CR or LF alone) as "[nl]", so that no text can end its line early.
std::string text(const std::string& t) {
    // Every break is first made CR LF, so lineBreaksToNl gets a single form; for example
    // "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd", three breaks.
    std::string crlf;
    crlf.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' || t[i] == '\n') {
            crlf += "\r\n";
            // The LF of a CR LF pair is skipped so that the pair counts as one break, not two.
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
                ++i;
            }
        } else {
            crlf += t[i];
        }
    }
    return Messages::lineBreaksToNl(crlf);
}

std::string flag(bool b) {
    return b ? "T" : "F";
}

void line(std::ostringstream& out, const std::string& key, const std::string& value) {
    // Every line ends in CR LF, like the section header lines written by save.
    out << key << "=" << value << "\r\n";
}

// One section of a plot file read whole, answering as the settings-file conventions do.
class PlotValues {
public:
    // A missing section leaves keys_ null, so every lookup answers its default: empty text, false,
    // or the number passed in.
    PlotValues(const IniFile::Sections& all, const std::string& section) {
        const auto it = all.find(section);
        if (it != all.end()) {
            keys_ = &it->second;
        }
    }
    const std::string* value(const std::string& key) const {
        if (!keys_) {
            return nullptr;
        }
        const auto it = keys_->find(key);
        return it == keys_->end() ? nullptr : &it->second;
    }
    std::string text(const std::string& key) const {
        const std::string* v = value(key);
        // A value equal to SettingsValues::NoData reads as empty text; otherwise one leading
        // backslash is removed before the [nl] markers become line breaks again.
        if (!v || *v == SettingsValues::NoData) {
            return {};
        }
        std::string t = *v;
        if (!t.empty() && t[0] == '\\') {
            t.erase(0, 1);
        }
        return Messages::nlToLineBreaks(t);
    }
    bool flag(const std::string& key) const {
        const std::string* v = value(key);
        // Only a first character T or t is true; a missing key or empty value is false, so a file
        // without ShowAnnotations loads it as false although ChartState starts it true.
        return v && !v->empty() && ((*v)[0] == 'T' || (*v)[0] == 't');
    }
    long integer(const std::string& key, long def) const {
        const std::string* v = value(key);
        return v ? IniFile::intOf(*v, def) : def;
    }
    double number(const std::string& key, double def) const {
        const std::string* v = value(key);
        if (!v) {
            return def;
        }
        double d = def;
        bool found = false;
        // Text that does not parse leaves found false, and the default is answered instead of
        // whatever d holds.
        SettingsValues::parseDoubleCheckFound(*v, d, found);
        return found ? d : def;
    }

private:
    const std::map<std::string, std::string>* keys_ = nullptr;
};

} // namespace

namespace PlotFile {

bool save(const std::string& path, const ChartState& s) {
    // Written whole in one go: a plot file is small and always rewritten entirely.
    // UTF-8 after a byte-order mark, so that every title and text comes back as written.
    std::ostringstream out;
    out << "\xEF\xBB\xBF[chart]\r\n";
    line(out, "MainTitle", text(s.mainTitle));
    line(out, "SubTitle", text(s.subTitle));
    line(out, "XAxisTitle", text(s.xAxisTitle));
    line(out, "YAxisTitle", text(s.yAxisTitle));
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
    // The count sits in the chart section; load trusts it only up to the number of annotation
    // sections actually present.
    line(out, "NrAnnotations", std::to_string(s.annotations.size()));
    for (std::size_t i = 0; i < s.annotations.size(); ++i) {
        const auto& a = s.annotations[i];
        // Sections are numbered from 1, the numbers load asks for.
        out << "[Annotation" << i + 1 << "]\r\n";
        line(out, "Type", std::to_string(a.type));
        line(out, "X", num(a.x));
        line(out, "Y", num(a.y));
        line(out, "Text", text(a.text));
        line(out, "Colour", std::to_string(a.colour));
        line(out, "Axis", std::to_string(a.axis));
        // An empty tip is left out; a missing Tip reads back as empty text, so the round trip
        // gives the same annotation.
        if (!a.tip.empty()) {
            line(out, "Tip", text(a.tip));
        }
    }
    // writeFileAtomically answers 0 on success; any other result makes save answer false.
    return writeFileAtomically(path, out.str()) == 0;
}

bool load(const std::string& path, ChartState& s) {
    // A FIFO or device in the plot file's place would block or never end: said and skipped.
    if (const std::string problem = Paths::notRegularProblem(path); !problem.empty()) {
        Messages::showMessage(problem + "[nl]The graph's titles and annotations are not loaded.");
        return false;
    }
    // A missing file answers false without a message, unlike the non-regular case above.
    if (!Paths::fileExists(path)) {
        return false;
    }
    // Read once: a plot file may hold thousands of annotations.
    const IniFile::Sections all = IniFile::readAll(path);
    const PlotValues chart(all, "chart");
    ChartState r;
    r.mainTitle = chart.text("maintitle");
    r.subTitle = chart.text("subtitle");
    r.xAxisTitle = chart.text("xaxistitle");
    r.yAxisTitle = chart.text("yaxistitle");
    r.mainBold = chart.flag("mainbold");
    r.mainItalic = chart.flag("mainitalic");
    r.mainUnderline = chart.flag("mainunderline");
    r.subBold = chart.flag("subbold");
    r.subItalic = chart.flag("subitalic");
    r.subUnderline = chart.flag("subunderline");
    r.xAxisTitleColour = chart.integer("xaxistitlecolour", 0);
    r.yAxisTitleColour = chart.integer("yaxistitlecolour", 0);
    r.hasRange = chart.flag("hasrange");
    r.xmin = chart.number("xmin", 0);
    r.xmax = chart.number("xmax", 0);
    r.ymin = chart.number("ymin", 0);
    r.ymax = chart.number("ymax", 0);
    r.showAnnotations = chart.flag("showannotations");
    // Only annotations whose sections exist: an absurd count must not keep the opening busy.
    long sections = 0;
    // Counts sections whose names are longer than "annotation" and start with it; a bare
    // "annotation" section is not counted. With NrAnnotations=5000 and three such sections, only
    // three are read.
    for (const auto& entry : all) {
        sections +=
            entry.first.size() > 10 && entry.first.compare(0, 10, "annotation") == 0 ? 1 : 0;
    }
    const long n = std::min(chart.integer("nrannotations", 0), sections);
    // Sections are looked up by number from 1 to n; with sections annotation1, annotation2 and
    // annotation7 and a count of 3, the third annotation is made of defaults (type 0, axis 1,
    // empty text).
    for (long i = 1; i <= n; ++i) {
        const PlotValues sec(all, "annotation" + std::to_string(i));
        ChartAnnotation a;
        a.type = static_cast<int>(sec.integer("type", 0));
        a.x = sec.number("x", 0);
        a.y = sec.number("y", 0);
        a.text = sec.text("text");
        a.colour = sec.integer("colour", 0);
        a.axis = static_cast<int>(sec.integer("axis", 1));
        a.tip = sec.text("tip");
        r.annotations.push_back(a);
    }
    // The only write to the caller's state, reached once the whole file has been read.
    s = r;
    return true;
}

} // namespace PlotFile
