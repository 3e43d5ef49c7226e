// The qelvan command line: its commands and options (CLI11's) and the
// dispatch to the components; the program and the Python package both run
// it through qelvan_run. The catalogue commands are in commands.cpp.
#include "cli/entry.h"
#include "cli/commands.h"
#include "cli/sitelog_command.h"
#include "check/check.h"
#include "edit/edit_commands.h"
#include "igs/igs_import.h"
#include "rinex/ordered_pool.h"
#include "rinex/rinex.h"
#include "view/export.h"
#include "view/nearest.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <streambuf>
#include <string>

namespace {

// CLI11's messages may span lines; an error is reported on one.
std::string OneLine(std::string text) {
    // Each line break turns into a blank, so the words on either side stay apart: "a\nb\n" becomes
    // "a b " here.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    // A message that ended in a line break now ends in a blank. It is cut so that the caller's ";
    // run" follows the last word directly.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The nearest of the valid words to a mistyped one, or empty when none is
// near enough to be what was meant.
std::string Nearest(const std::string& typed, const std::vector<std::string>& valid) {
    // The limit grows with the length of the typed word: 2 up to 8 characters, 3 from 9, 4 from
    // 12. A long name may thus hold more slips than a short one, for which a larger limit would
    // match almost anything.
    return qelvan::NearestWord(typed, valid, std::max<std::size_t>(2, typed.size() / 3));
}

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The filter accepts every subcommand, parsed or not. Without an argument get_subcommands
    // gives only those the command line used, which would leave nothing to suggest after a
    // misspelt command.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// The long and short option names of app and of its parents.
std::vector<std::string> OptionNames(const CLI::App* app) {
    std::vector<std::string> names;
    // The walk goes up through the parents because global options may follow a command: a mistyped
    // "--jsn" after "list" has to be compared with app's "--json" as well as with list's own
    // options.
    for (; app != nullptr; app = app->get_parent())
        for (const CLI::Option* o : app->get_options()) {
            // CLI11 keeps the names without their dashes. They are put back here so that a name
            // compares with the argument as it was typed.
            for (const std::string& n : o->get_lnames())
                names.push_back("--" + n);
            for (const std::string& n : o->get_snames())
                names.push_back("-" + n);
        }
    return names;
}

// "did you mean" for each argument left over, in the order given: the
// nearest option for a mistyped option, the nearest command for a word
// where a command belongs.
std::string UnexpectedArguments(const CLI::App& app, const CLI::App* command,
                                const std::vector<std::string>& args) {
    std::string list, hints;
    // An option is compared without its value, so "--formt=csv" is looked up as "--formt". A lone
    // "-" does not count as an option. A plain word gets a hint only while no command has been
    // reached, since after one it is a surplus operand and not a misspelt command.
    for (const std::string& arg : args) {
        list += (list.empty() ? "'" : ", '") + arg + "'";
        std::string near;
        if (arg.size() > 1 && arg[0] == '-')
            near = Nearest(arg.substr(0, arg.find('=')), OptionNames(command));
        else if (command == &app)
            near = Nearest(arg, CommandNames(app));
        // The last hint's quote stays open here: the next hint's separator closes it, or the
        // return below does with "'?". An argument with no near word adds nothing, so hints can be
        // shorter than list.
        if (!near.empty()) hints += (hints.empty() ? "; did you mean '" : "', '") + near;
    }
    // With hints the text ends in '?', which RunCommandLine tests when it chooses how to join the
    // usage line to it.
    return (args.size() == 1 ? "unexpected argument " : "unexpected arguments ") + list +
           (hints.empty() ? "" : hints + "'?");
}

// Every byte written, passed on at once to a sink of the caller's: the
// caller's own buffering (stdio's, for the program) is the only one.
class SinkBuffer : public std::streambuf {
public:
    // Both pointers are kept as given and not owned; the context must stay valid for as long as a
    // stream writes through this buffer.
    SinkBuffer(qelvan_sink sink, void* context) : sink_(sink), context_(context) {}

protected:
    // No put area is ever set, so the stream has nowhere to hold bytes and each write arrives here
    // or in overflow at once. The full size is returned even without a sink: a caller that passes
    // null loses the text, but the stream does not go into a failed state.
    std::streamsize xsputn(const char* bytes, std::streamsize size) override {
        if (size > 0 && sink_ != nullptr) sink_(context_, bytes, static_cast<std::size_t>(size));
        return size;
    }
    int_type overflow(int_type c) override {
        // An overflow with eof carries no byte to write. The answer must be something other than
        // eof, which the stream would take as a failure.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        xsputn(&byte, 1);
        return c;
    }

private:
    qelvan_sink sink_;
    void* context_;
};

// Declares the whole grammar, parses argv into the locals the options are bound to, then runs the
// one command that was parsed. It sets *refused only when the parse fails and otherwise leaves it
// alone, so the caller must start it at false.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool* refused) {
    using namespace qelvan;

    CLI::App app{
        "Query the QELVAN32 receiver catalogue and check receiver.ini files.\n"
        "A receiver is named by its id or by its name or alias; case and blanks in names do "
        "not count.",
        "qelvan"};
    app.footer(
        "Exit status: 0 found (check: no findings, notes aside); 3 found, but the receiver is "
        "disabled; 1 not found or nothing to show (check: findings); 2 usage or file error.");
    // CLI11 handles this flag, like --help, by throwing from parse with exit code 0; the catch
    // below tells both from real errors by that code.
    app.set_version_flag("--version", std::string("qelvan ") + QELVAN_VERSION);
    // Exactly one command is required. A line without one makes parse throw, and the catch below
    // rewords that error.
    app.require_subcommand(1);
    // The global options may also follow the command: "qelvan list --json".
    app.fallthrough();

    std::string dir;
    bool json = false;
    // A repeated --dir is accepted and the last one counts: "--dir a --dir b" reads b. By default
    // CLI11 refuses a second value for a single-valued option.
    app.add_option("--dir", dir,
                   "the folder that holds receiver.ini (default: the catalogue the library read "
                   "when it was loaded)")
        ->option_text("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--json", json, "write one JSON document instead of text");

    // CLI11 writes the parsed values through references to these variables, so each must be
    // declared in this scope, where it outlives the parse and the dispatch.
    ListOptions listOptions;
    bool nameOnly = false, l2 = false;
    // Several commands bind the same variable, as show, aliases and bluebook do with what. That
    // works because only one command runs per line.
    std::string text, what, path, format = "json";
    int id = 0;
    // The range covers 16-bit values written either signed or unsigned, so oldid takes both -25536
    // and 40000. The ids that add writes stop at 32767.
    const auto idRange = CLI::Range(-32768, 65535);
    const char* const receiverHelp = "the receiver's id, or its name or alias";

    // The subcommands belong to app. The pointers kept here are asked parsed() after the parse to
    // find the command that was given.
    CLI::App* list = app.add_subcommand(
        "list", "the receivers as a table (enabled ones only, unless --all); a manufacturer that "
                "matches no listed one is marked (unlisted)");
    list->add_flag("--all", listOptions.includeDisabled, "include disabled receivers");
    list->add_flag("--home", listOptions.homeOnly, "only the home manufacturer's receivers");
    list->add_flag("--aliases", listOptions.aliases, "add each receiver's aliases");
    list->add_flag("--names", listOptions.namesOnly, "only the names, one a line");

    CLI::App* find = app.add_subcommand(
        "find", "find a receiver by name or alias, and say which alias matched; on a miss, the "
                "nearest names");
    find->add_option("TEXT", text, "the name or alias; case and blanks do not count")->required();
    find->add_flag("--name-only", nameOnly, "look at names only, not aliases");

    CLI::App* show = app.add_subcommand(
        "show", "one receiver in full: aliases, Blue Book descriptors, parameters, extended rows");
    show->add_option("ID|NAME", what, receiverHelp)->required();

    CLI::App* aliases = app.add_subcommand("aliases", "the aliases of a receiver");
    aliases->add_option("ID|NAME", what, receiverHelp)->required();

    CLI::App* makers =
        app.add_subcommand("manufacturers", "the manufacturers, with the home manufacturer marked");

    CLI::App* bluebook =
        app.add_subcommand("bluebook", "the NGS Blue Book descriptors of a receiver");
    bluebook->add_option("ID|NAME", what, receiverHelp)->required();

    CLI::App* oldid =
        app.add_subcommand("oldid", "the home manufacturer's receiver with this old id");
    oldid->add_option("OLDID", id, "the id in the older numbering")->required()->check(idRange);
    oldid->add_flag("--l2", l2, "the receiver with L2 (default: the one without)");

    CLI::App* exportCommand = app.add_subcommand(
        "export",
        "the whole catalogue as a host sees it: receivers in list order with aliases, Blue Book "
        "descriptors, parameters and extended rows, then the manufacturers");
    // The match is exact, so "JSON" is refused at the parse. ExportCatalogue therefore gets one of
    // the three words, or the "json" that format starts with when the option is left out.
    exportCommand
        ->add_option("--format", format,
                     "json: one document; csv: one row per receiver, aliases joined by '|'; ini: "
                     "a receiver.ini that the library reads into the same catalogue")
        ->check(CLI::IsMember({"json", "csv", "ini"}))
        ->default_str("json");

    CLI::App* check = app.add_subcommand(
        "check",
        "report what in a receiver.ini the library reads otherwise than its writer likely meant");
    // The operand is optional: left out, path stays empty, and CheckCatalogue gets it that way
    // together with dir.
    check->add_option("PATH", path,
                      "a receiver.ini, or a folder holding one (default: the --dir folder, "
                      "else the file the library read)");
    std::vector<std::string> ignoredKinds;
    // The help text and the IsMember check below both take their words from KindNames, so a new
    // kind shows up in both without a change here.
    std::string kinds;
    for (const std::string& kind : KindNames()) kinds += " " + kind;
    // An option bound to a vector would otherwise take the words that follow it too: in "check
    // --ignore KIND my.ini" the path would be read as a second kind. With extra arguments off,
    // each --ignore takes one word and is repeated for more.
    check->add_option("--ignore", ignoredKinds,
                      "leave out the findings of this kind (repeatable); kinds:" + kinds)
        ->option_text("KIND")
        ->allow_extra_args(false)
        ->check(CLI::IsMember(KindNames()));

    std::vector<std::string> rinexPaths;
    RinexOptions rinexOptions;
    // Set before --jobs is declared, because the option's default_str below shows this number in
    // the help, and it is the value used when --jobs is not given.
    rinexOptions.jobs = DefaultJobs();
    CLI::App* rinex = app.add_subcommand(
        "rinex", "how the receivers named in RINEX observation files resolve in the catalogue");
    rinex->add_option("PATH", rinexPaths,
                      "observation files (read whatever their name), or folders to search for "
                      "*.yyo, *.yyd, *.rnx, *.crx, *.obs files, also .gz, .Z, .bz2 or .zst; "
                      "- reads standard input")
        ->required();
    rinex->add_option("--igs", rinexOptions.igsTable,
                      "the IGS table (rcvr_ant.tab): also say whether each type is an IGS standard "
                      "name, and check the antenna and radome codes")
        ->option_text("TABLE");
    rinex->add_flag("--fix", rinexOptions.fix,
                    "mend each header: the receiver type as the catalogue names the receiver, and "
                    "(with --igs) the radome in columns 37-40; every other byte stays");
    rinex->add_option("--output", rinexOptions.outputDir,
                      "with --fix: write the mended files under DIR, at their paths below the PATH "
                      "they were found under")
        ->option_text("DIR");
    rinex->add_flag("--in-place", rinexOptions.inPlace, "with --fix: replace each mended file");
    rinex->add_option("--jobs", rinexOptions.jobs,
                      "files read at once (default: the machine's cores); the report is the same "
                      "for any number")
        ->option_text("N")
        ->check(CLI::Range(1, 1024))
        ->default_str(std::to_string(rinexOptions.jobs));

    rinex->add_option("--sitelogs", rinexOptions.siteLogDir,
                      "a folder of IGS site logs (*.log, GeodesyML *.xml): also check each header's receiver and antenna "
                      "against its station's log at the file's first epoch")
        ->option_text("DIR");
    rinex->add_option("--atx", rinexOptions.antex,
                      "an ANTEX file of antenna calibrations (igs20.atx, also compressed): say whether each header's "
                      "antenna and radome has one, or only the antenna with radome NONE (heights may be off by "
                      "centimetres), or none")
        ->option_text("FILE");

    rinex->add_flag("--by-type", rinexOptions.byType,
                    "one row per distinct receiver type: its status, receiver, files and markers");
    // The option is kept so that --dry-run can name it in needs: a rinex line with --dry-run but
    // without --add-aliases is refused by the parse.
    CLI::Option* addAliases = rinex->add_flag("--add-aliases", rinexOptions.addAliases,
                    "first add every type that is surely another spelling of a receiver as its "
                    "alias, in one edit of the catalogue; then report the files as they resolve");
    rinex->add_flag("--dry-run", rinexOptions.dryRun,
                    "with --add-aliases: show the edit as a unified diff and write nothing")
        ->needs(addAliases);

    std::vector<std::string> siteLogPaths;
    SiteLogOptions siteLogOptions;
    CLI::App* sitelog = app.add_subcommand(
        "sitelog", "the receiver and antenna blocks of IGS site logs, each receiver type resolved in the "
                   "catalogue");
    sitelog->add_option("LOG", siteLogPaths, "IGS site logs (the ASCII form or GeodesyML)")->required();
    sitelog->add_option("--igs", siteLogOptions.igsTable, "the IGS table (rcvr_ant.tab): also check the receiver, "
                                                          "antenna and radome codes against it")
        ->option_text("TABLE");
    sitelog->add_option("--atx", siteLogOptions.antex,
                        "an ANTEX file of antenna calibrations (igs20.atx, also compressed): say whether each "
                        "antenna and radome has one, or only the antenna with radome NONE, or none")
        ->option_text("FILE");
    sitelog->add_flag("--strict", siteLogOptions.strict,
                      "hold each log to a data centre's rules before it is sent (lengths, satellite systems, the "
                      "radome in columns 17-20, dates; the names with --igs); warnings count as errors");

    // An option left out leaves its string empty, and ImportIgs receives it that way.
    std::string importTable, importOutput, importInto;
    bool importForce = false, importDryRun = false;
    std::vector<std::string> importMakers;
    CLI::App* importIgs = app.add_subcommand(
        "import-igs", "write a receiver.ini of the IGS standard receiver names, or add them to one");
    importIgs->add_option("TABLE", importTable, "the IGS table (rcvr_ant.tab)")->required();
    importIgs->add_option("--output", importOutput,
                          "the receiver.ini to write (with --into and without --output: the catalogue itself)")
        ->option_text("FILE");
    importIgs->add_option("--into", importInto,
                          "a catalogue to add the names it lacks to, keeping every byte of it")
        ->option_text("CATALOGUE");
    importIgs->add_flag("--force", importForce, "write over an existing output file");
    importIgs->add_option("--maker", importMakers,
                          "an IGS maker onto a manufacturer the catalogue lists under another name (repeatable)")
        ->option_text("IGSNAME=OURS");
    importIgs->add_flag("--dry-run", importDryRun, "print a unified diff of the output and write nothing");

    // The edit commands: each says which file it wrote.
    bool dryRun = false;
    const char* const dryRunHelp = "print a unified diff of receiver.ini and write nothing";
    // The receiver is shared by alias add, alias remove, enable and disable, and the edit commands
    // also share dryRun. The edit function further down reads whichever values the parsed command
    // has filled.
    std::string receiver;
    std::vector<std::string> aliasTexts;
    CLI::App* alias = app.add_subcommand("alias", "add aliases to a receiver, or remove them");
    // alias is only a group: it needs one of its own subcommands. Its fallthrough passes on what
    // add and remove do not know, so a global option still reaches app from two levels down, as in
    // "alias add R A --dir D".
    alias->require_subcommand(1);
    alias->fallthrough();
    CLI::App* aliasAdd = alias->add_subcommand(
        "add", "add aliases after the last key of the receiver's section (an alias it has already is left out)");
    CLI::App* aliasRemove =
        alias->add_subcommand("remove", "remove aliases; the later ones move down a key each, in order");
    for (CLI::App* sub : {aliasAdd, aliasRemove}) {
        // RECEIVER has to be declared before ALIAS, because operands are filled in the order of
        // declaration: the first word is the receiver and the remaining ones go to the aliases.
        sub->add_option("RECEIVER", receiver, receiverHelp)->required();
        sub->add_option("ALIAS", aliasTexts, "the aliases")->required();
        sub->add_flag("--dry-run", dryRun, dryRunHelp);
    }
    NewReceiver newReceiver;
    // The numbers are parsed into plain ints and copied into newReceiver only when their option
    // was given, so that an id of 0 can be told from no id.
    int newId = 0, newOldId = 0;
    CLI::App* add = app.add_subcommand(
        "add", "add a receiver: the next entry of [Receivers] and a section at the end of the file");
    add->add_option("NAME", newReceiver.name, "the receiver's name (at most 20 characters)")->required();
    add->add_option("--manufacturer", newReceiver.manufacturer, "a listed manufacturer (case and blanks do not count)")
        ->option_text("M")
        ->required();
    CLI::Option* idOption =
        add->add_option("--id", newId, "its RxId (default: the highest plus one)")->option_text("N")->check(CLI::Range(-32768, 32767));
    CLI::Option* oldIdOption =
        add->add_option("--old-id", newOldId, "its OldRxId")->option_text("N")->check(CLI::Range(-32768, 32767));
    add->add_option("--alias", newReceiver.aliases, "an alias (repeatable)")->option_text("A");
    add->add_flag("--l2", newReceiver.l2, "the receiver has L2 (default: L2=No)");
    add->add_flag("--disabled", newReceiver.disabled, "add it disabled");
    add->add_flag("--dry-run", dryRun, dryRunHelp);
    CLI::App* enable = app.add_subcommand("enable", "set Enabled=Yes in the receiver's section");
    CLI::App* disable = app.add_subcommand("disable", "set Enabled=No in the receiver's section");
    for (CLI::App* sub : {enable, disable}) {
        sub->add_option("RECEIVER", receiver, receiverHelp)->required();
        sub->add_flag("--dry-run", dryRun, dryRunHelp);
    }
    std::string makerName;
    int makerId = 0;
    CLI::App* maker = app.add_subcommand("maker", "add a manufacturer");
    maker->require_subcommand(1);
    maker->fallthrough();
    // As with makerId below, the option pointer is what later tells a given id from the variable's
    // starting 0.
    CLI::App* makerAdd = maker->add_subcommand(
        "add", "add a manufacturer: the next entry of [Manufacturers], whose key is its id");
    makerAdd->add_option("NAME", makerName, "the manufacturer's name (at most 19 characters)")->required();
    CLI::Option* makerIdOption = makerAdd->add_option("--id", makerId, "its id, which must be the next key of the list")
                                     ->option_text("N")
                                     ->check(CLI::Range(0, 32767));
    makerAdd->add_flag("--dry-run", dryRun, dryRunHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // For help and version app.exit writes the text to out and returns 0. The line then does
        // not count as refused.
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
        *refused = true;
        std::string message = OneLine(e.what());
        // command ends as the top-level command that was reached, or stays app when there was
        // none. UnexpectedArguments relies on that to decide whether a plain word may be a
        // misspelt command.
        CLI::App* command = &app;
        for (CLI::App* sub : app.get_subcommands())
            command = sub;
        // Two kinds of error get wording of their own: arguments left over, and a missing command.
        // For the second, parent is the level that lacks its command: alias, maker or app. It is
        // null for anything else, such as a value out of range, and CLI11's message then stands.
        if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
            // CLI11 lists the leftovers last first; they are said as given.
            const std::vector<std::string> rest = app.remaining(true);
            if (!rest.empty()) message = UnexpectedArguments(app, command, rest);
        } else if (CLI::App* parent = alias->parsed() && alias->get_subcommands().empty() ? alias
                                      : maker->parsed() && maker->get_subcommands().empty() ? maker
                                      : app.get_subcommands().empty()                   ? &app
                                                                                        : nullptr) {
            // CLI11 says only that a command is required, also for a misspelt one.
            const std::string prefix = parent == &app ? "" : parent->get_name() + " ";
            // The word that was not understood may be kept by the group itself or, through
            // fallthrough, by app, so both are asked.
            std::vector<std::string> rest = parent->remaining();
            if (rest.empty()) rest = app.remaining();
            std::string commands;
            for (const std::string& name : CommandNames(*parent))
                commands += (commands.empty() ? "" : ", ") + prefix + name;
            if (rest.empty()) {
                message = "no command given (commands: " + commands + ")";
            } else {
                // For "qelvan lst" the near word can be "list", giving "there is no command 'lst';
                // did you mean 'list'?". With no near word the valid commands are listed instead.
                // In a group the prefix makes both read as typed, as in "alias add".
                const std::string near = Nearest(rest.front(), CommandNames(*parent));
                message = "there is no command '" + prefix + rest.front() + "'" +
                          (near.empty() ? " (commands: " + commands + ")"
                                        : "; did you mean '" + prefix + near + "'?");
            }
        }
        // A message that ends in a question starts a new sentence with "Run"; any other goes on
        // with "; run".
        err << "qelvan: " << message
                  << (message.back() == '?' ? " Run" : "; run") << " 'qelvan --help' for usage\n";
        // CLI11 has exit codes of its own for each error; they are not passed on, so every refused
        // line returns the same status.
        return kExitError;
    }

    // Built only after the parse, when json has its final value.
    const Context ctx{out, err, json};
    // The order of the tests matters. check, the edit commands and import-igs are answered before
    // OpenCatalogue, so they still run when that call would fail, for instance to mend the very
    // file it cannot use. Every command below that call needs the catalogue ready.
    try {
        if (check->parsed()) return CheckCatalogue(ctx, path, dir, ignoredKinds);
        if (alias->parsed() || add->parsed() || enable->parsed() || disable->parsed() || maker->parsed()) {
            std::string file;
            // EditedCatalogue has already said why there is no file, so only the status is left to
            // return.
            if (!EditedCatalogue(ctx, dir, &file)) return kExitError;
            // count() tells whether the option was on the line. The value cannot, since 0 lies
            // within the allowed range.
            if (idOption->count() != 0) newReceiver.id = newId;
            if (oldIdOption->count() != 0) newReceiver.oldId = newOldId;
            // RunEdit gets the edit as a function of the file's bytes, and dryRun beside it. The
            // function captures by reference and picks the edit by the parsed subcommand. Its
            // return type is deduced, so each branch must return the same type.
            return RunEdit(ctx, file, dryRun, [&](const std::string& bytes) {
                if (aliasAdd->parsed()) return AddAliases(bytes, {{receiver, aliasTexts}});
                if (aliasRemove->parsed()) return RemoveAliases(bytes, receiver, aliasTexts);
                if (add->parsed()) return AddReceiver(bytes, newReceiver);
                if (makerAdd->parsed())
                    return AddManufacturer(bytes, makerName,
                                           makerIdOption->count() != 0 ? std::optional<int>(makerId) : std::nullopt);
                // Only enable and disable are left at this point, as alias and maker cannot be
                // parsed without a subcommand. The flag is true for enable and false for disable.
                return SetEnabled(bytes, receiver, enable->parsed());
            });
        }
        // The braces fill the options by position. The three strings and the two flags sit next to
        // each other, so swapping two of them would still compile and change what the command
        // does.
        if (importIgs->parsed())
            return ImportIgs(ctx, {importTable, importOutput, importInto, importForce, importDryRun, importMakers});
        // Any status but kExitFound ends the run here. The call also gets the address of
        // rinexOptions.catalogue, so it has to come before ReportRinex is handed those options.
        if (int status = OpenCatalogue(ctx, dir, &rinexOptions.catalogue); status != kExitFound)
            return status;
        if (list->parsed()) return ListReceivers(ctx, listOptions);
        if (find->parsed()) return FindReceiver(ctx, text, nameOnly);
        if (show->parsed()) return ShowReceiver(ctx, what);
        if (aliases->parsed()) return ListAliases(ctx, what);
        if (makers->parsed()) return ListManufacturers(ctx);
        if (bluebook->parsed()) return ShowBlueBook(ctx, what);
        if (oldid->parsed()) return FindByOldId(ctx, id, l2);
        if (exportCommand->parsed()) return ExportCatalogue(ctx, format, dir);
        if (rinex->parsed()) {
            // --dir is a global option bound to its own variable, so it is copied into the rinex
            // options once parsed.
            rinexOptions.dir = dir;
            return ReportRinex(ctx, rinexPaths, rinexOptions);
        }
        if (sitelog->parsed()) return ReportSiteLogs(ctx, siteLogPaths, siteLogOptions);
    } catch (const std::exception& e) {
        // An exception from a command is reported through the same context as its other errors.
        // Parse errors never get here; the first try block has returned for them.
        return Fail(ctx, std::string("unexpected error: ") + e.what());
    }
    // The parse already demands a command, so this is reached only when a command has no branch
    // above, as a newly added one would not.
    return Fail(ctx, "no command given; run 'qelvan --help' for usage");
}

}  // namespace

// The C boundary: callers may be C or Python, and an exception leaving a noexcept function would
// end the process, so everything thrown below is caught and turned into a message and a status.
extern "C" int qelvan_run(int argc, const char* const* argv, qelvan_sink out, qelvan_sink err, void* context,
                          int* refused) noexcept {
    // The buffers are declared before the streams that point to them, so they are destroyed after
    // them.
    SinkBuffer outBuffer(out, context), errBuffer(err, context);
    std::ostream outStream(&outBuffer), errStream(&errBuffer);
    bool usage = false;
    // Starts as the error status, which is what remains when an exception cuts RunCommandLine
    // short.
    int status = qelvan::kExitError;
    try {
        status = RunCommandLine(argc, argv, outStream, errStream, &usage);
    } catch (const std::exception& e) {
        errStream << "qelvan: unexpected error: " << e.what() << "\n";
    } catch (...) {
        errStream << "qelvan: unexpected error\n";
    }
    // refused is optional; the program's own main passes null. It is written after an exception
    // too, so a caller that passes it never reads an unset value.
    if (refused != nullptr) *refused = usage ? 1 : 0;
    return status;
}
