/*
 * Builds the roff text of the manual page from a CLI11 App. manPageHead writes the fixed sections
 * and uses the app's description as the NAME line. manPageCommands writes one .SS section for each
 * chosen subcommand and for each subcommand nested in it. Each section has a bold synopsis line
 * and a .TP paragraph for each visible option. Every text taken from the app passes through roff,
 * so hyphens, backslashes and leading periods print as written.
 */
#include "core/commandline/ManPage.h"

#include <string>
#include <vector>

namespace {

// Text safe for roff: backslashes doubled, a leading period or quote escaped, hyphens of
// options kept as minus signs.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // Roff reads a line that starts with a period or quote as a request; \& before it keeps it as
    // text, so ".5 s" becomes "\&.5 s".
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string optionName(const CLI::Option* opt) {
    if (opt->get_positional()) {
        return opt->get_name();
    }
    // An option that takes values gets its type name after its names, or VALUE when it has none.
    std::string name = opt->get_name(false, true);
    if (opt->get_items_expected_max() > 0) {
        name += " " + (opt->get_type_name().empty() ? std::string("VALUE") : opt->get_type_name());
    }
    return name;
}

bool shown(const CLI::App* sub, const CLI::Option* opt) {
    // CLI11 hides options whose group is empty, so the man page skips them as --help does; the
    // help flag is left out as well.
    return !opt->get_group().empty() && opt != sub->get_help_ptr();
}

std::string synopsis(const std::string& command, const CLI::App* sub) {
    std::string line = "\\fBqn2 " + roff(command) + "\\fR";
    for (const CLI::Option* opt : sub->get_options()) {
        if (!shown(sub, opt)) {
            continue;
        }
        const std::string name = roff(optionName(opt));
        line += opt->get_required() ? " " + name : " [" + name + "]";
    }
    return line;
}

std::string commandSection(const std::string& command, const CLI::App* sub) {
    std::string out = ".SS " + roff(command) + "\n" + synopsis(command, sub) + "\n.PP\n" +
                      roff(sub->get_description()) + "\n";
    for (const CLI::Option* opt : sub->get_options()) {
        if (!shown(sub, opt)) {
            continue;
        }
        out += ".TP\n\\fB" + roff(optionName(opt)) + "\\fR\n" + roff(opt->get_description());
        if (!opt->get_default_str().empty()) {
            out += " (default: " + roff(opt->get_default_str()) + ")";
        }
        out += "\n";
    }
    return out;
}

} // namespace

std::string manPageHead(const CLI::App& app, const std::string& version) {
    std::string description = app.get_description();
    // rfind at position 0 tests for a prefix, so "qn2: analyse data" becomes "analyse data" on the
    // NAME line.
    if (description.rfind("qn2: ", 0) == 0) {
        description.erase(0, 5);
    }
    std::string out;
    out += ".TH QN2 1 \"\" \"QN2Analyze " + roff(version) + "\" \"User Commands\"\n";
    out += ".SH NAME\nqn2 \\- " + roff(description) + "\n";
    out += ".SH SYNOPSIS\n\\fBqn2\\fR \\fICOMMAND\\fR [\\fIOPTIONS\\fR]\n.br\n"
           "\\fBqn2 \\-\\-help\\fR | \\fBqn2 \\-\\-version\\fR\n";
    out += ".SH DESCRIPTION\nqn2 does on the command line what the graph window of QN2Analyze "
           "does, with the same texts and files. Times are in the data set's time unit (ms "
           "unless the set rescales time).\n";
    out += ".SH EXIT STATUS\n.TP\n0\ndone\n.TP\n1\nthe data cannot be analysed or the operation "
           "failed (for batch: some data set was not analysed)\n.TP\n2\nbad usage\n";
    out += ".SH ENVIRONMENT\n.TP\nQUENLO2_SIMULATOR\nthe simulated recorder's folder; \\fBnone\\fR "
           "means no recorder connected\n.TP\nQUENLO2_LIBRARY\nanother device library\n";
    out += ".SH COMMANDS\n";
    return out;
}

std::string manPageCommands(const CLI::App& app,
                            const std::function<bool(const CLI::App&)>& included) {
    std::string out;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (!included(*sub)) {
            continue;
        }
        out += commandSection(sub->get_name(), sub);
        // Nested subcommands are not checked against included: each follows its parent and is
        // titled "parent inner".
        for (const CLI::App* inner : sub->get_subcommands([](const CLI::App*) { return true; })) {
            out += commandSection(sub->get_name() + " " + inner->get_name(), inner);
        }
    }
    return out;
}
