/*
 * Turns the argument list into HostCommandOptions and writes the usage text, with one set of
 * option descriptions behind both. The parser library only sorts the arguments into text fields
 * and counts them; conversion, cross-checks and most of the wording are done here afterwards.
 * ParseHostCommand comes first and needs no plug-in, CheckTrackOptions follows once the start
 * filter's ranges are known, and HostCommandUsage works with or without them. Nothing is kept
 * between calls, and a refusal is a false result with its message in error.
 */
#include "testhost/command/command_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {
using namespace start_controls;

// Shared by the help text and the check after the parse, so that the range shown and the range
// enforced cannot drift apart.
constexpr int32_t kMaxStrideExtra = 4096;

// Any whole number that fits; the tracks' ranges are checked once the start filter's table is read.
bool ParseNumber(const std::string& option, const std::string& text, int32_t* value, std::string* error) {
    // strtoll sets errno on overflow but never clears it, so a value left by an earlier call could
    // make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // An empty text leaves end on the terminator just as a complete number does, so it is tested
    // apart. "12a" stops at the a and is refused; 2147483648 fits long long but not int32_t, and
    // the last comparison refuses it before the cast could change it.
    if (text.empty() || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        *error = option + " takes a whole number, not \"" + text + "\"";
        return false;
    }
    *value = int32_t(parsed);
    return true;
}

// Both ends are allowed: with 0 to 4096, 4096 passes and 4097 is refused. error is written only on
// refusal.
bool InRange(const char* option, int32_t value, int32_t low, int32_t high, std::string* error) {
    if (value >= low && value <= high) return true;
    *error = std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not " + std::to_string(value);
    return false;
}

std::string RangeText(const StartTrackRanges* ranges, int track) {
    // The result stands in parentheses in the help: a track from 0 to 100 gives "0-100", and
    // without a table general words keep the sentence readable.
    if (!ranges) return "within the start filter's track";
    const TrackRange& range = (*ranges)[size_t(track)];
    return std::to_string(range.low) + "-" + std::to_string(range.high);
}

// What the parser fills: every value as text, converted and checked afterwards in the command's words.
struct Given {
    // The parser is bound to these fields by reference, so a Given must stay alive through the
    // parse. Empty text does not tell an absent option from one given an empty value; the option's
    // count does.
    std::string input, output, filter, x, y, width, height, mask, slot, plugins, strideExtra, demoFolder;
    bool help = false, preview = false;
    bool sides[4] = {};  // as kSides
};

// The sides: the filter inside (check box 0 on) or outside; the older names say where the pixels go back.
struct Side {
    const char* name;
    bool keepInside;
};
// --outside is true because the pixels put back are those outside, which leaves the filter's work
// inside; --inside is the reverse.
constexpr Side kSides[] = {
    {"--filter-inside", true}, {"--outside", true}, {"--filter-outside", false}, {"--inside", false}};

// Every option of the command, described for the help text; ranges null when the table was not read.
void DescribeOptions(CLI::App& app, Given* given, const StartTrackRanges* ranges) {
    app.set_help_flag();  // ours, below: the usage is printed once the tracks' ranges are known
    app.allow_extras();   // unknown options and positional arguments get the command's own message
    // Each option once: a second value would silently win. Counted after the parse, so that the
    // message can name the option.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Flags refuse an attached value. Otherwise --preview=false would still count as given and so
    // turn the preview on, because the preview and the sides are read from counts, not from the
    // bound bools.
    app.add_flag("-h,--help", given->help, "this text")->disable_flag_override();
    app.add_option("--input", given->input, "the picture to run through the pair")->type_name("IN.bmp");
    app.add_option("--output", given->output, "the result, a 24-bit BMP (not the input's file)")->type_name("OUT.bmp");
    app.add_option("--filter", given->filter, "the filter between the pair: invert (default), grey, blur, none")
        ->type_name("NAME");
    app.add_option("--x", given->x, "left column of the region (" + RangeText(ranges, kTrackX) + ")")->type_name("N");
    app.add_option("--y", given->y, "top row of the region (" + RangeText(ranges, kTrackY) + ")")->type_name("N");
    app.add_option("--width", given->width, "width of the region (" + RangeText(ranges, kTrackWidth) + ")")
        ->type_name("N");
    app.add_option("--height", given->height, "height of the region (" + RangeText(ranges, kTrackHeight) + ")")
        ->type_name("N");
    // Indexed together with kSides and Given::sides, so the three must keep the same order and
    // length.
    const char* sideHelp[] = {
        "the filter acts only inside the region (check box 0 on; the default)",
        "older name of --filter-inside",
        "the filter acts only outside the region (check box 0 off)",
        "older name of --filter-outside",
    };
    for (size_t i = 0; i < 4; ++i) app.add_flag(kSides[i].name, given->sides[i], sideHelp[i])->disable_flag_override();
    app.add_flag("--preview", given->preview, "show the region instead of applying it (check box 1)")
        ->disable_flag_override();
    app.add_option("--mask", given->mask, "mask mode (check box 2): the region is this BMP, scaled to it")
        ->type_name("FILE.bmp");
    app.add_option("--slot", given->slot,
                   "the bitmap slot that holds the mask (track 4, " + RangeText(ranges, kTrackSlot) + ", default 0)")
        ->type_name("N");
    app.add_option("--plugins", given->plugins,
                   "the folder of Velmora.auf and VelmoraExe.auf (default: this program's)")
        ->type_name("DIR");
    app.add_option("--stride-extra", given->strideExtra,
                   "make the frame's rows N pixels longer than the picture (0-" + std::to_string(kMaxStrideExtra) +
                       ")")
        ->type_name("N");
    app.add_option("--demo-folder", given->demoFolder, "where the sample pictures go (default: demo)")
        ->type_name("DIR");
}

// The option whose long name begins the parser's message ("--x: ...", "preview was given ...").
const CLI::Option* OptionInMessage(const CLI::App& app, const std::string& message) {
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            const std::string dashed = "--" + name;
            // The colon or space after the name keeps --x from matching a message about a longer
            // name that begins with x. The form without dashes is the one that comes when a flag
            // is given a value.
            if (message.rfind(dashed + ":", 0) == 0 || message.rfind(dashed + " ", 0) == 0 ||
                message.rfind(name + " ", 0) == 0)
                return option;
        }
    }
    return nullptr;
}

// The parser's refusal in the command's words.
std::string Refusal(const CLI::App& app, const CLI::ParseError& refused) {
    const std::string message = refused.what();
    const CLI::Option* option = OptionInMessage(app, message);
    // An option that expects at least 0 values is a flag, so its mismatch is reported as an
    // unwanted value, and that of other options as a missing one. Errors of another kind, or that
    // name no known option, keep the parser's own text.
    if (option && dynamic_cast<const CLI::ArgumentMismatch*>(&refused)) {
        if (option->get_expected_min() == 0) return option->get_name() + " takes no value";
        return option->get_name() + " needs a value";
    }
    return message;
}

// Unknown options and positional arguments, which the parser leaves over ("" for none; "--" is none).
std::string LeftOver(const std::vector<std::string>& rest) {
    auto found = std::find_if(rest.begin(), rest.end(), [](const std::string& arg) { return arg != "--"; });
    if (found == rest.end()) return "";
    const std::string& first = *found;
    // Text led by a dash counts as an option only when it is the first thing left over: a later
    // find means that "--" stood before it, which makes it positional. "--foo=3" is cut to
    // "--foo", and a lone "-" falls through to the message for positional arguments.
    if (first.size() > 1 && first[0] == '-' && found == rest.begin())
        return "unknown option \"" + first.substr(0, first.find('=')) + "\"";
    return "\"" + first + "\" is not an option: the command takes no argument without an option before it (give "
           "pictures as --input IN.bmp --output OUT.bmp)";
}
}  // namespace

// Refuses in stages: a bare "=", the parser's errors, leftovers, repeats, then values and
// combinations. Only the first problem found is reported.
bool ParseHostCommand(const std::vector<std::string>& args, HostCommandOptions* options, std::string* error) {
    CLI::App app;
    Given given;
    DescribeOptions(app, &given, nullptr);
    // "--x=" is taken by the parser as --x with the next argument for its value: refused first.
    for (const std::string& arg : args) {
        // Only a long option whose single "=" is its last character is caught. "--x=" is the
        // shortest such text, at 4 characters; "--x=10" and "--x==" go on to the parser.
        if (arg.size() < 4 || arg.rfind("--", 0) != 0 || arg.back() != '=' || arg.find('=') != arg.size() - 1)
            continue;
        const std::string option = arg.substr(0, arg.size() - 1);
        const CLI::Option* known = app.get_option_no_throw(option);
        // The comma stores the message and then yields false as the result; the refusals below use
        // the same form.
        if (!known) return *error = "unknown option \"" + option + "\"", false;
        return *error = option + (known->get_expected_min() == 0 ? " takes no value" : " needs a value"), false;
    }
    try {
        // The parser takes the arguments last first.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::ParseError& refused) {
        return *error = Refusal(app, refused), false;
    }
    const std::string leftOver = LeftOver(app.remaining());
    if (!leftOver.empty()) return *error = leftOver, false;
    // In the order given, so that the first repeated option is named.
    for (const CLI::Option* option : app.parse_order())
        if (option->count() > 1) return *error = option->get_name() + " is given twice", false;

    // Filled apart and copied out at the end, so that a refused command leaves the caller's
    // options untouched.
    HostCommandOptions parsed;
    parsed.help = given.help;
    // Help returns before the values are converted, so "--help --x abc" still shows the usage,
    // while an unknown or repeated option has already been refused.
    if (parsed.help) {
        *options = parsed;
        return true;
    }
    // get_option throws for a name that was never described, so the names asked for here must
    // match those in DescribeOptions.
    auto present = [&](const char* name) { return app.get_option(name)->count() > 0; };
    // An absent option succeeds without touching the target, which keeps the struct's default,
    // such as "demo" for the demo folder.
    auto name = [&](const char* option, const std::string& text, const char* what, std::string* target) {
        if (!present(option)) return true;
        if (text.empty()) return *error = std::string(option) + " needs " + what, false;
        *target = text;
        return true;
    };
    auto number = [&](const char* option, const std::string& text, std::optional<int32_t>* target) {
        if (!present(option)) return true;
        int32_t value = 0;
        if (!ParseNumber(option, text, &value, error)) return false;
        *target = value;
        return true;
    };
    // Held as optionals although the struct's fields are plain numbers: the checks below must tell
    // --slot 0 from no --slot at all.
    std::optional<int32_t> slot, strideExtra;
    // The chain stops at the first failure, whose message the helper has already written, so this
    // order decides which of several bad values is named.
    if (!name("--input", given.input, "a file name", &parsed.input) ||
        !name("--output", given.output, "a file name", &parsed.output) ||
        !number("--x", given.x, &parsed.x) || !number("--y", given.y, &parsed.y) ||
        !number("--width", given.width, &parsed.width) || !number("--height", given.height, &parsed.height) ||
        !name("--mask", given.mask, "a file name", &parsed.maskFile) || !number("--slot", given.slot, &slot) ||
        !name("--plugins", given.plugins, "a folder name", &parsed.pluginFolder) ||
        !number("--stride-extra", given.strideExtra, &strideExtra) ||
        !name("--demo-folder", given.demoFolder, "a folder name", &parsed.demoFolder))
        return false;
    if (present("--filter") && !ParseBuiltinKind(given.filter, &parsed.filter))
        return *error = "unknown filter \"" + given.filter + "\" (invert, grey, blur or none)", false;
    parsed.slot = slot.value_or(0);
    parsed.strideExtra = strideExtra.value_or(0);
    if (!InRange("--stride-extra", parsed.strideExtra, 0, kMaxStrideExtra, error)) return false;
    // The first side given, and the first after it that names the other side.
    const Side* side = nullptr;
    // Names for the same side may be combined: --outside with --filter-inside passes, as both are
    // true. --outside followed by --inside is refused, and the message names both in that order.
    for (const CLI::Option* option : app.parse_order()) {
        for (const Side& named : kSides) {
            if (option->get_name() != named.name) continue;
            if (!side) side = &named;
            if (named.keepInside != side->keepInside)
                return *error = std::string(side->name) + " and " + named.name + " exclude each other", false;
        }
    }
    const bool sideGiven = side != nullptr;
    parsed.keepInside = side ? side->keepInside : true;
    parsed.preview = present("--preview");

    if (slot && parsed.maskFile.empty()) return *error = "--slot needs --mask", false;
    // An empty input can only mean that --input was absent, since an empty name was refused above.
    parsed.demo = parsed.input.empty();
    if (parsed.demo) {
        if (!parsed.output.empty()) return *error = "--output needs --input", false;
        if (!parsed.maskFile.empty()) return *error = "--mask needs --input (the demo makes its own masks)", false;
        // The optionals are tested for presence, not value, so --x 0 or --stride-extra 0 is
        // refused here too. --filter and --plugins stay allowed, because the demo uses them.
        if (parsed.x || parsed.y || parsed.width || parsed.height || sideGiven || parsed.preview || strideExtra)
            return *error = "the region options need --input (the demo sets its own)", false;
    } else {
        if (parsed.output.empty()) return *error = "--input needs --output", false;
        if (present("--demo-folder")) return *error = "--demo-folder is for the demo, without --input", false;
    }
    *options = parsed;
    return true;
}

// Separate from the parse because the ranges come from the plug-in's table. Unset values pass, as
// the user gave nothing to check.
bool CheckTrackOptions(const HostCommandOptions& options, const StartTrackRanges& ranges, std::string* error) {
    struct Given {
        const char* option;
        std::optional<int32_t> value;
        int track;
    };
    // The slot is checked only in mask mode, and then its default of 0 is checked as well. Without
    // a mask it is left empty, so that no slot range can refuse a command that uses no slot.
    const Given given[] = {
        {"--x", options.x, kTrackX},
        {"--y", options.y, kTrackY},
        {"--width", options.width, kTrackWidth},
        {"--height", options.height, kTrackHeight},
        {"--slot", options.maskFile.empty() ? std::nullopt : std::optional<int32_t>(options.slot), kTrackSlot},
    };
    for (const Given& g : given) {
        const TrackRange& range = ranges[size_t(g.track)];
        if (g.value && !InRange(g.option, *g.value, range.low, range.high, error)) return false;
    }
    return true;
}

// The parser built here never parses: it only lays out the descriptions, and given merely supplies
// fields for them to bind to.
std::string HostCommandUsage(const std::string& programName, const StartTrackRanges* ranges) {
    CLI::App app(
        "Runs one frame through start filter -> host filter -> apply filter and writes the result.\n"
        "Without --input it writes a set of sample pictures into DIR (default: demo).\n"
        "  " + programName + " --input IN.bmp --output OUT.bmp [options]\n"
        "  " + programName + " [--demo-folder DIR] [--filter NAME] [--plugins DIR]\n",
        programName);
    Given given;
    DescribeOptions(app, &given, ranges);
    // Plain text that nothing ties to the code: a change to the exit codes, the default region or
    // the formats read must be repeated here.
    app.footer(
        "IN.bmp may hold 1, 4 or 8 bits a pixel (palette or grey, plain or run-length coded as\n"
        "RLE8 or RLE4), 24 or 32. OUT.bmp is 24-bit, written whole or not at all: a write that fails\n"
        "or is interrupted leaves a file already there as it was. On Windows the names of files and\n"
        "folders must be written in the system's code page (Shift-JIS on a Japanese system).\n"
        "Unset parts of the region default to the middle half of the picture, within the tracks' ranges.\n"
        "With --preview the start filter draws the region and the filter in between still acts on that\n"
        "drawing (with invert: the picture inverted, the outline in its own colours, what a mask blacks\n"
        "out white). With --mask, --filter-inside keeps the filter where the mask is white,\n"
        "--filter-outside where it is black.\n"
        "Each option is given once; a value follows as the next argument or after \"=\": --x=10.\n"
        "Exit status: 0 done; 1 a file or plug-in could not be read or written, the start filter\n"
        "refused the mask or could not save the frame; 2 wrong arguments; 130 interrupted (Ctrl-C)\n"
        "before the output was written. Message boxes of the plug-ins are answered OK, their text\n"
        "printed on stderr.");
    app.get_formatter()->column_width(24);
    return app.help();
}
