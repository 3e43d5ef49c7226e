// qelvan: queries the QELVAN32 receiver catalogue and checks receiver.ini
// files. The command line is CLI11's; the commands are in commands.cpp.
#include "commands.h"
#include "igs_import.h"
#include "rinex.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

namespace {

// CLI11's messages may span lines; an error is reported on one.
std::string OneLine(std::string text) {
    // Each CR or LF becomes one blank, so "a\r\nb" comes out as "a  b" with two blanks.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    // A message that ended in a line break now ends in a blank, which is dropped here. The empty()
    // test comes first because back() on an empty string is undefined, which matters for a text
    // made of line breaks alone.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

// Parsing and running are separate steps with their own error handling: a parse error is worded as
// a usage message, an exception from a command as an unexpected error. Whatever a command function
// returns becomes the exit status.
int main(int argc, char** argv) {
    using namespace qelvan;

    CLI::App app{
        "Query the QELVAN32 receiver catalogue and check receiver.ini files.\n"
        "Exit status: 0 found (check: no findings), 1 not found (check: findings), "
        "2 usage or file error.",
        "qelvan"};
    app.set_version_flag("--version", std::string("qelvan ") + QELVAN_VERSION);
    // Exactly one command must be given. Without one, parse() throws, and the handler below words
    // the message.
    app.require_subcommand(1);
    // The global options may also follow the command: "qelvan list --json".
    app.fallthrough();

    // CLI11 keeps references to these variables and writes to them during parse(), so they must
    // outlive it. The initial values are what a command sees when the option is absent.
    std::string dir;
    bool json = false;
    // A repeated --dir is accepted and the last one counts; CLI11 would otherwise refuse the
    // repetition.
    app.add_option("--dir", dir,
                   "the folder that holds receiver.ini (default: the catalogue the library read "
                   "when it was loaded)")
        ->option_text("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--json", json, "write one JSON document instead of text");

    bool all = false, home = false, nameOnly = false, l2 = false;
    std::string text, what, path;
    // Shared by aliases, bluebook and oldid. That works because only one command is parsed in a
    // run.
    int id = 0;
    // Takes in both the signed and the unsigned 16-bit range, so -1 and 65535 pass, while 70000 is
    // refused as a usage error before any command runs.
    const auto idRange = CLI::Range(-32768, 65535);

    CLI::App* list =
        app.add_subcommand("list", "the receivers as a table (enabled ones only, unless --all)");
    list->add_flag("--all", all, "include disabled receivers");
    list->add_flag("--home", home, "only the home manufacturer's receivers");

    CLI::App* find = app.add_subcommand("find", "find a receiver by name or alias");
    find->add_option("TEXT", text, "the name or alias; case and blanks do not count")->required();
    find->add_flag("--name-only", nameOnly, "look at names only, not aliases");

    CLI::App* show = app.add_subcommand(
        "show", "one receiver in full: aliases, Blue Book descriptors, parameters, extended rows");
    show->add_option("ID|NAME", what, "the receiver's id, or its name or alias")->required();

    CLI::App* aliases = app.add_subcommand("aliases", "the aliases of the receiver with this id");
    aliases->add_option("ID", id, "the receiver's id")->required()->check(idRange);

    CLI::App* makers =
        app.add_subcommand("manufacturers", "the manufacturers, with the home manufacturer marked");

    CLI::App* bluebook = app.add_subcommand(
        "bluebook", "the NGS Blue Book descriptors of the receiver with this id");
    bluebook->add_option("ID", id, "the receiver's id")->required()->check(idRange);

    CLI::App* oldid =
        app.add_subcommand("oldid", "the home manufacturer's receiver with this old id");
    oldid->add_option("OLDID", id, "the id in the older numbering")->required()->check(idRange);
    oldid->add_flag("--l2", l2, "the receiver with L2 (default: the one without)");

    CLI::App* check = app.add_subcommand(
        "check",
        "report what in a receiver.ini the library reads otherwise than its writer likely meant");
    // Not required: without PATH an empty string reaches CheckCatalogue along with dir, and the
    // choice of file is made there.
    check->add_option("PATH", path,
                      "a receiver.ini, or a folder holding one (default: the --dir folder, "
                      "else the file the library read)");

    std::vector<std::string> rinexPaths;
    std::string igsTable;
    CLI::App* rinex = app.add_subcommand(
        "rinex", "how the receivers named in RINEX observation files resolve in the catalogue");
    rinex->add_option("PATH", rinexPaths,
                      "observation files (read whatever their name), or folders to search for "
                      "*.yyo, *.yyd, *.rnx, *.crx, *.obs files, also .gz or .Z")
        ->required();
    rinex->add_option("--igs", igsTable, "the IGS table (rcvr_ant.tab): also say whether each "
                                         "type is an IGS standard name")
        ->option_text("TABLE");

    std::string importTable, importOutput, importInto;
    bool importForce = false;
    CLI::App* importIgs = app.add_subcommand(
        "import-igs", "write a receiver.ini of the IGS standard receiver names, or add them to one");
    importIgs->add_option("TABLE", importTable, "the IGS table (rcvr_ant.tab)")->required();
    importIgs->add_option("--output", importOutput, "the receiver.ini to write")
        ->option_text("FILE")
        ->required();
    // Stays empty when not given, and ImportIgs receives it that way.
    importIgs->add_option("--into", importInto,
                          "a catalogue to add the names it lacks to, keeping every byte of it")
        ->option_text("CATALOGUE");
    importIgs->add_flag("--force", importForce, "write over an existing output file");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help and --version by throwing, with exit code 0. app.exit() prints
        // their text and returns the status.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        std::string message = OneLine(e.what());
        // An empty list means that no command was recognised. For "qelvan lst" the leftover words
        // start with "lst", which gives "there is no command 'lst'".
        if (app.get_subcommands().empty()) {
            // CLI11 says only that a command is required, also for a misspelt one.
            const std::vector<std::string> rest = app.remaining();
            message =
                rest.empty() ? "no command given" : "there is no command '" + rest.front() + "'";
            message +=
                " (commands: list, find, show, aliases, manufacturers, bluebook, oldid, check, rinex, import-igs)";
        }
        std::cerr << "qelvan: " << message << "; run 'qelvan --help' for usage\n";
        return kExitError;
    }

    // Built after parsing, so that json already has its final value.
    const Context ctx{std::cout, std::cerr, json};
    try {
        // check and import-igs are dispatched before OpenCatalogue, so they do not depend on a
        // catalogue being opened here. All the commands below do.
        if (check->parsed()) return CheckCatalogue(ctx, path, dir);
        if (importIgs->parsed())
            return ImportIgs(ctx, {importTable, importOutput, importInto, importForce});
        // A status other than kExitFound ends the run and is passed on as the exit status.
        if (int status = OpenCatalogue(ctx, dir); status != kExitFound) return status;
        if (list->parsed()) return ListReceivers(ctx, all, home);
        if (find->parsed()) return FindReceiver(ctx, text, nameOnly);
        if (show->parsed()) return ShowReceiver(ctx, what);
        if (aliases->parsed()) return ListAliases(ctx, id);
        if (makers->parsed()) return ListManufacturers(ctx);
        if (bluebook->parsed()) return ShowBlueBook(ctx, id);
        if (oldid->parsed()) return FindByOldId(ctx, id, l2);
        if (rinex->parsed()) return ReportRinex(ctx, rinexPaths, igsTable);
    } catch (const std::exception& e) {
        // Without this handler an exception from a command would terminate the program instead of
        // giving an error status.
        return Fail(ctx, std::string("unexpected error: ") + e.what());
    }
    // require_subcommand(1) makes parse() throw before this point when there is no command. A
    // command added above without a dispatch line would end up here.
    return Fail(ctx, "no command given; run 'qelvan --help' for usage");
}
