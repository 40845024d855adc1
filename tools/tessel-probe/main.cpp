// tessel-probe: checks a data source, a configuration and the data the
// adapter serves, before a host application is involved. It loads the
// adapter library as a host does and talks to it only through tessel2.h
// (except `configure`, see ConfigureCommand.cpp).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <regex>

#include "Commands.h"
#include "ConnectionCheck.h"
#include "ConnectionNames.h"
#include "FolderAccess.h"
#include "LogFiles.h"
#include "MemoryCheck.h"
#include "PasswordInput.h"
#include "ProbeError.h"
#include "ProgressBar.h"
#include "ReplaySetup.h"
#include "TimeText.h"

namespace tessel_probe {
namespace {

// The exit codes Main returns; kExitCodesHelp tells users what they mean and has to match them.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Returned only by RunConfigure, and only after the connection has already been saved.
constexpr int kExitCheckFailed = 3;

const char* const kExitCodesHelp =
    "Exit codes: 0 done; 1 failed (configure: nothing saved); 2 wrong command line; 3 configure saved the "
    "connection, but the check that followed found that it does not reach its data source (no such data source, "
    "a refused login, another connect failure), or could not be made";

// The single quotes in the example keep the shell from reading the backslashes of an AG path.
const char* const kTagHelp =
    "tags as NODE/TAG, split at the first '/' (quote them: 'Imports:\\Kovane\\Unit1/Temperature'); with --node, "
    "bare tag names of that node";
const char* const kTimeHelp =
    "local time 2024-03-01T06:00:00 (or with Z or +01:00, or a blank for T), a date, seconds since 1970, or now";

// One set of fields for every subcommand: CLI11 writes only the fields the chosen subcommand
// declares, so connection, batch and time are shared across commands and the rest keep these
// defaults.
struct Options {
    std::string library;
    std::string format = "table";
    bool epoch = false;
    std::string connection;
    std::vector<std::string> tags;
    std::string node;
    std::string nodeName;
    std::string start;
    // Kept as text so that WriteChart can show the interval as typed; ParseInterval converts it,
    // and "0" gives a zero step.
    std::string interval = "0";
    std::uint32_t points = 1;
    std::uint32_t windowPoints = kHistoryWindowPoints;
    std::string svg;
    bool batches = false;
    std::string batch;
    std::string time;
    std::string from;
    std::string to;
    std::string dataSource;
    std::string userName;
    std::string record;
    std::string replay;
    std::string replayDriver;
    bool noCheck = false;
};

// CLI11 has already limited the format to table, csv or json, so ParseOutputFormat sees only
// those.
void Print(const ResultTable& table, const Options& options)
{
    std::cout << FormatTable(table, ParseOutputFormat(options.format),
                             options.epoch ? TimeStyle::Epoch : TimeStyle::Iso);
}

// CSV and JSON are printed as the windows arrive, so that a long read holds
// one window at a time; the aligned table needs every row for its widths,
// and a chart every point.
bool PrintsWindowByWindow(const Options& options)
{
    const OutputFormat format = ParseOutputFormat(options.format);
    return options.svg.empty() && (format == OutputFormat::Csv || format == OutputFormat::Json);
}

// Writes each window as soon as ReadHistoryWindows hands it over; printed counts rows so far and
// decides the CSV heading and the JSON opening.
void PrintHistoryWindows(const Session& session, const std::vector<TagSpec>& tags, const HistoryGrid& grid,
                         const Options& options, ProgressBar& bar)
{
    const bool csv = ParseOutputFormat(options.format) == OutputFormat::Csv;
    const TimeStyle times = options.epoch ? TimeStyle::Epoch : TimeStyle::Iso;
    std::uint64_t printed = 0;
    bar.Show(0);
    ReadHistoryWindows(session, tags, grid, options.windowPoints, [&](ResultTable& window) {
        if (csv) {
            // The CSV heading goes out only before the first rows; later windows add rows only.
            std::cout << (printed == 0 ? FormatCsvHeading(window.columns) : std::string())
                      << FormatCsvRows(window, times);
        } else {
            // The last argument tells FormatJsonRows whether these are the first rows, so it opens
            // the document instead of continuing it.
            std::cout << FormatJsonRows(window, times, printed == 0);
        }
        printed += window.rows.size();
        bar.Show(printed);
    });
    if (!csv) {
        // Closes the JSON output even when no row came, telling FormatJsonEnd whether any rows
        // were written.
        std::cout << FormatJsonEnd(printed > 0);
    }
}

void WriteChart(const Session& session, const ResultTable& history, const std::vector<TagSpec>& tags,
                const Options& options, const HistoryGrid& grid)
{
    // Uses the interval as the user wrote it, e.g. "plant: 24 points from
    // 2024-03-01T06:00:00+01:00 every 1h".
    const std::string title = options.connection + ": " + std::to_string(grid.points) + " points from " +
                              FormatTime(grid.start) + " every " + options.interval;
    ChartData chart = HistoryChart(history, tags, grid.interval, title);
    // Main declares --batches as needing --svg, so this is reached only when a chart is written.
    if (options.batches) {
        AddChartBatches(session, chart);
    }
    const std::string svg = RenderSvgChart(chart);
    std::ofstream out(options.svg, std::ios::binary | std::ios::trunc);
    out << svg;
    // Closing before the check lets a failure while flushing show in the stream state, so it is
    // reported as a write error.
    out.close();
    if (!out) {
        throw ProbeError("cannot write the chart to " + options.svg);
    }
    std::cerr << "chart written to " << options.svg << "\n";
}

// Runs one read command against an open connection.
void RunRead(const std::string& command, const AdapterLibrary& library, const Options& options)
{
    // Taken once, so every "now" parsed by this command means the same second.
    const std::int64_t now = Now();
    std::vector<TagSpec> tags;
    // browse, batch-times and active-batches declare no tags, so for them the list stays empty.
    if (!options.tags.empty()) {
        tags = ParseTagSpecs(options.tags,
                             options.node.empty() ? std::nullopt : std::optional<std::string>(options.node));
    }
    HistoryGrid grid;
    if (command == "history") {
        // The grid is built and checked before the Session is constructed, so a bad start,
        // interval or size fails without opening the connection.
        grid.start = ParseAdapterTime(options.start, now);
        grid.interval = ParseInterval(options.interval);
        grid.points = options.points;
        // Refused here, before the connection is even opened.
        CheckHistoryFits(grid.points, tags.size(), options.windowPoints, !options.svg.empty(),
                         !PrintsWindowByWindow(options), AvailableMemory());
        // Its result is not kept; whatever it throws for this grid and window size still comes
        // before the session exists.
        HistoryWindows(grid, options.windowPoints);
    }
    // Every read command needs the connection; the Session lasts until RunRead returns.
    const Session session(library, options.connection);
    if (command == "browse") {
        Print(Browse(session), options);
        return;
    }
    if (command == "batch-times") {
        const std::int32_t time = ParseAdapterTime(options.time.empty() ? "now" : options.time, now);
        const ResultTable table = BatchTimes(session, options.nodeName, options.batch, time);
        // An empty second column in the first row is taken as the node not knowing the batch; the
        // table is still printed.
        if (std::holds_alternative<std::monostate>(table.rows.front()[1])) {
            std::cerr << "note: node '" << options.nodeName << "' knows no batch '" << options.batch << "'\n";
        }
        Print(table, options);
        return;
    }
    if (command == "active-batches") {
        const std::int32_t from = ParseAdapterTime(options.from, now);
        const std::int32_t to = ParseAdapterTime(options.to, now);
        // Equal times are allowed; only a reversed range is a usage error.
        if (to < from) {
            throw UsageError("--to is earlier than --from");
        }
        Print(ActiveBatches(session, options.nodeName, from, to), options);
        return;
    }
    if (command == "current") {
        Print(ReadCurrent(session, tags), options);
    } else if (command == "history" && PrintsWindowByWindow(options)) {
        // The rows go out while the bar is drawn: only when they go elsewhere.
        ProgressBar bar(std::cerr,
                        grid.points > options.windowPoints && StandardErrorIsTerminal() && !StandardOutputIsTerminal(),
                        grid.points, "reading");
        PrintHistoryWindows(session, tags, grid, options, bar);
    } else if (command == "history") {
        ResultTable history;
        {
            // One call shows no progress; a windowed read does, on a terminal.
            ProgressBar bar(std::cerr, grid.points > options.windowPoints && StandardErrorIsTerminal(),
                            grid.points, "reading");
            // The callback moves the bar to the rows read so far; the bar's block ends before
            // Print, so the bar is finished before the table is written.
            history = ReadHistory(session, tags, grid, options.windowPoints,
                                  [&bar](std::uint64_t rows) { bar.Show(rows); });
        }
        Print(history, options);
        if (!options.svg.empty()) {
            WriteChart(session, history, tags, options, grid);
        }
    } else if (command == "batch") {
        // Unlike replicate and batch-times, a missing --time passes no time on at all instead of
        // "now".
        std::optional<std::int32_t> time;
        if (!options.time.empty()) time = ParseAdapterTime(options.time, now);
        Print(ReadBatch(session, tags, options.batch, time), options);
    } else if (command == "replicate") {
        const std::int32_t time = ParseAdapterTime(options.time.empty() ? "now" : options.time, now);
        Print(ReadReplicates(session, tags, options.batch, time), options);
    }
}

// The DSN setting of a configuration file, as the file says it.
std::string SavedDataSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields empty text, and so an empty data source name.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch found;
    // Matches only key before value with double quotes; the first such setting in the file wins.
    static const std::regex setting("<setting key=\"DSN\" value=\"([^\"]*)\"");
    return std::regex_search(text, found, setting) ? found[1].str() : std::string();
}

// The configured connections other than `name`, the likeliest meant first.
void ListConfiguredConnections(const std::string& name)
{
    std::vector<std::string> others = ConfiguredConnections(AdapterDataFolder());
    // Only the exact name is removed, so a name that differs only in case stays in the list.
    others.erase(std::remove(others.begin(), others.end(), name), others.end());
    if (others.empty()) {
        std::cerr << "  no other connection is configured in " << AdapterDataFolder() << "\n";
        return;
    }
    others = NearestFirst(name, others);
    // Suggests only the nearest name, and only when IsNearName judges it close; the full list
    // follows either way.
    if (IsNearName(name, others.front())) {
        std::cerr << "  did you mean '" << others.front() << "'?\n";
    }
    std::cerr << "  configured connections:";
    // The separator changes after the first name, giving 'a', 'b', 'c'.
    const char* separator = " ";
    for (const std::string& other : others) {
        std::cerr << separator << "'" << other << "'";
        separator = ", ";
    }
    std::cerr << "\n";
}

// Whether another configured connection differs from `name` only in case,
// which a new name most likely meant.
bool HasNameButForCase(const std::string& name)
{
    const std::vector<std::string> known = ConfiguredConnections(AdapterDataFolder());
    return std::any_of(known.begin(), known.end(),
                       [&name](const std::string& other) { return other != name && NameDistance(name, other) == 0; });
}

// The adapter gives a name it has not seen a new configuration with
// placeholder settings; a mistyped name then fails on a data source the user
// never named. Says that it happened, where, and which names do exist.
void ReportCreatedConfiguration(const std::string& name, bool existedBefore)
{
    const std::string path = ConfigurationFilePath(name);
    std::error_code error;
    // A filesystem error makes exists return false through error, so no note is printed and
    // nothing is thrown.
    if (existedBefore || !std::filesystem::exists(path, error)) {
        return;
    }
    std::cerr << "note: connection '" << name << "' had no configuration; the adapter created " << path
              << " with default settings, whose data source '" << SavedDataSource(path)
              << "' is a placeholder (set it with: tessel-probe configure " << name << " --dsn DSN)\n";
    ListConfiguredConnections(name);
}

void PrintCauses(const std::vector<std::string>& causes)
{
    // Shows at most the last five causes: with eight, i runs from 3 to 7, and with none nothing is
    // printed.
    const size_t shown = std::min<size_t>(causes.size(), 5);
    for (size_t i = causes.size() - shown; i < causes.size(); ++i) {
        std::cerr << "    logged: " << causes[i] << "\n";
    }
}

// Tells what the check of a saved connection found; true when it works.
bool ReportCheck(const CheckResult& check, const Options& options)
{
    const std::string source = "data source '" + options.dataSource + "'";
    switch (check.outcome) {
    // Only this case returns true; each failure case breaks out to print its causes and the
    // saved-anyway note.
    case CheckOutcome::Works:
        std::cout << "Checked: " << source << " exists and "
                  << (options.userName.empty() ? "accepts a connection without a user name"
                                               : "the login of user '" + options.userName + "' works")
                  << "; the connection shows " << check.nodes << " node" << (check.nodes == 1 ? "" : "s");
        if (check.nodes == 0) {
            std::cout << " (the database shares no AG path, or its LogLevel keeps a failure out of the log)";
        }
        std::cout << "\n";
        return true;
    case CheckOutcome::NoDataSource:
        std::cerr << "Check failed: there is no ODBC " << source
                  << " (ODBC state IM002, data source not found). Define it for the driver manager (the odbc.ini "
                     "that ODBCINI or ODBCSYSINI name, or the system's), or give the right name with --dsn.\n";
        break;
    case CheckOutcome::LoginRefused:
        std::cerr << "Check failed: " << source << " exists, but it refused "
                  << (options.userName.empty() ? "a connection without a user name (give one with --user)"
                                               : "the login of user '" + options.userName +
                                                     "' (check the user name and the password)")
                  << " (ODBC state 28000, login failed).\n";
        break;
    case CheckOutcome::ConnectFailed:
        std::cerr << "Check failed: " << source << " exists, but the connection to it failed.\n";
        break;
    case CheckOutcome::ConnectionNotOpened:
        std::cerr << "Check failed: the adapter could not open connection '" << options.connection << "'.\n";
        break;
    }
    PrintCauses(check.causes);
    std::cerr << "The configuration is saved as given; hosts that open connection '" << options.connection
              << "' meet the same failure until it is corrected.\n";
    return false;
}

int RunConfigure(const Options& options, bool existedBefore)
{
    // The password starts empty and is read only when a user name was given.
    ConfigureRequest request{options.connection, options.dataSource, options.userName, std::string()};
    if (!request.userName.empty()) {
        request.password = ReadPassword("Password for " + request.userName + ": ");
        if (request.password.empty()) {
            std::cerr << "warning: with an empty password the adapter reads back no user name either; the "
                         "connection will log in without credentials\n";
        }
    }
    // Without a password the adapter keeps no user name: the check logs in
    // without one.
    Options checked = options;
    if (request.password.empty()) {
        checked.userName.clear();
    }
    // Saving comes before the check, so a failing check still leaves the new configuration in
    // place, hence exit 3 and not 1.
    const ConfigureResult result = Configure(request);
    std::cout << "Saved connection '" << options.connection << "': data source " << options.dataSource;
    if (!options.userName.empty()) {
        std::cout << ", user " << options.userName << " with the password enciphered";
    }
    std::cout << ", in " << result.path << "\n";
    std::cout << "Its log writes entries up to level " << result.logLevel
              << " (the file's LogLevel setting: 4 every entry, 3 without Debug entries, 1 errors only)\n";
    // Only a file created in this run whose name matches another name but for case gets the note
    // and the list.
    if (!existedBefore && HasNameButForCase(options.connection)) {
        std::cerr << "note: connection '" << options.connection << "' is new: its file was created\n";
        ListConfiguredConnections(options.connection);
    }
    // With --no-check the command ends after saving with exit 0, and the adapter library is never
    // loaded.
    if (options.noCheck) {
        return 0;
    }
    try {
        const AdapterLibrary library(ChooseLibraryPath(options.library));
        return ReportCheck(CheckConnection(library, options.connection, options.dataSource), checked)
                   ? 0
                   : kExitCheckFailed;
    } catch (const ProbeError& error) {
        std::cerr << "tessel-probe: the connection is saved, but it could not be checked: " << error.what() << "\n";
        return kExitCheckFailed;
    }
}

// Why the data folder may hold no log and no configuration for this user.
void PrintFolderProblem(const std::string& connection)
{
    // A data folder the user cannot write is reported first; the configuration file is looked at
    // only when the folder is writable and the name can name a file.
    if (const std::optional<std::string> problem = FolderWriteProblem(AdapterDataFolder())) {
        std::cerr << "  " << *problem << "\n";
    } else if (CanNameLogFile(connection)) {
        if (const std::optional<std::string> unreadable = FileReadProblem(ConfigurationFilePath(connection))) {
            std::cerr << "  " << *unreadable << "\n";
        }
    }
}

// After a failure: the logs the adapter wrote and what they gained
// meanwhile, and why the data folder may hold none.
void PointAtLogs(const std::vector<AdapterLog>& logs, const std::string& connection)
{
    bool anyLog = false;
    for (const AdapterLog& log : logs) {
        for (const LogMark* place : log.ExistingPlaces()) {
            anyLog = true;
            std::cerr << "  log: " << place->Path();
            // Compared by address, so only the object Fallback() returns gets the fallback note.
            if (place == &log.Fallback()) {
                std::cerr << " (where the adapter writes when it cannot write its data folder)";
            }
            if (!place->Grew()) {
                std::cerr << " (nothing new in this run)";
            }
            std::cerr << "\n";
            PrintCauses(place->NewFailures());
        }
    }
    if (!anyLog) {
        std::cerr << "  the adapter wrote no log file\n";
    }
    PrintFolderProblem(connection);
}

void AddTagOptions(CLI::App& command, Options& options)
{
    // Both are positional: the connection first, then one or more tags.
    command.add_option("connection", options.connection, "connection (configuration) name")->required();
    command.add_option("tags", options.tags, kTagHelp)->required();
    command.add_option("--node", options.node, "node of every tag given (tags are then bare names)");
}

void AddNodeOptions(CLI::App& command, Options& options)
{
    command.add_option("connection", options.connection, "connection (configuration) name")->required();
    command.add_option("node", options.nodeName, "node name (an AG path such as 'Imports:\\Kovane\\Unit1')")
        ->required();
}

int Main(int argc, char** argv)
{
    Options options;
    CLI::App app{"tessel-probe: browse and read a Verdanta data source through the adapter library, as a host "
                 "does, and set a connection's data source and credentials"};
    // Exactly one subcommand is required, so get_subcommands().front() exists after any successful
    // parse.
    app.require_subcommand(1);
    // Lets options such as --format follow the subcommand name, because the subcommand passes
    // options it does not know on to the parent.
    app.fallthrough();
    app.add_option("--library", options.library,
                   "adapter library to load (default: $TESSEL_PROBE_LIBRARY, else next to this program, else "
                   "../lib, else the installed library folder, else the loader's search)");
    app.add_option("--format", options.format, "output: table (default), csv or json (a history read in csv or json is printed window by window)")
        ->check(CLI::IsMember({"table", "csv", "json"}));
    app.add_flag("--epoch", options.epoch, "show times as seconds since 1970 instead of local ISO 8601");
    CLI::Option* record = app.add_option(
        "--record", options.record,
        "record every answer of the server into this file (the data source must be the forwarding driver)");
    app.add_option("--replay", options.replay,
                   "answer from this recording instead of the server, through the emulator driver")
        ->excludes(record);
    app.add_option("--replay-driver", options.replayDriver,
                   "the emulator driver for --replay (default: $VERDANTA_EMULATOR_DRIVER)");

    CLI::App* browse = app.add_subcommand("browse", "list the nodes of a connection and the tags of each node");
    browse->add_option("connection", options.connection, "connection (configuration) name")->required();

    CLI::App* current = app.add_subcommand("current", "read the current values of tags");
    AddTagOptions(*current, options);

    CLI::App* history = app.add_subcommand("history", "read tags on a time grid: start, start + interval, ...");
    AddTagOptions(*history, options);
    history->add_option("--start", options.start, kTimeHelp)->required();
    history->add_option("--interval", options.interval, "grid step: 90, 90s, 15m, 2h, 1d, 1h30m (default 0)");
    history->add_option("--points", options.points,
                        "number of grid points (default 1); more than fit in memory are refused")
        ->check(CLI::Range(1u, std::numeric_limits<std::uint32_t>::max()));
    history->add_option("--window-points", options.windowPoints,
                        "read at most this many points per call, window after window, with a progress bar on a "
                        "terminal (default " + std::to_string(kHistoryWindowPoints) + ")")
        ->check(CLI::Range(1u, std::numeric_limits<std::uint32_t>::max()));
    CLI::Option* svg = history->add_option(
        "--svg", options.svg,
        "also write a chart to this SVG file: numeric tags as step lines, text tags as bands of labelled segments");
    history->add_flag("--batches", options.batches,
                      "shade and name the batches active on the tags' nodes in the chart")
        ->needs(svg);

    CLI::App* batch = app.add_subcommand("batch", "read the values of tags in one batch");
    AddTagOptions(*batch, options);
    batch->add_option("--batch", options.batch, "batch (parameter set) name")->required();
    batch->add_option("--time", options.time, std::string("as known at this time (default: now); ") + kTimeHelp);

    CLI::App* replicate = app.add_subcommand(
        "replicate", "read the replicate values of tags in one batch (averaged per group where configured)");
    AddTagOptions(*replicate, options);
    replicate->add_option("--batch", options.batch, "batch (parameter set) name")->required();
    replicate->add_option("--time", options.time, std::string("as known at this time (default: now); ") + kTimeHelp);

    CLI::App* batchTimes = app.add_subcommand("batch-times", "show when one batch of a node started and ended");
    AddNodeOptions(*batchTimes, options);
    batchTimes->add_option("--batch", options.batch, "batch (parameter set) name")->required();
    batchTimes->add_option("--time", options.time, std::string("as known at this time (default: now); ") + kTimeHelp);

    CLI::App* active = app.add_subcommand("active-batches", "list the batches of a node active between two times");
    AddNodeOptions(*active, options);
    active->add_option("--from", options.from, kTimeHelp)->required();
    active->add_option("--to", options.to, kTimeHelp)->required();

    CLI::App* configure = app.add_subcommand(
        "configure", "set a connection's data source, user name and password (the password is read from standard "
                     "input, or prompted for without echo; never from the command line), then open the saved "
                     "connection to check that its data source exists and the login works; the log level is the "
                     "file's LogLevel setting, edited by hand");
    configure->add_option("connection", options.connection, "connection (configuration) name")->required();
    configure->add_option("--dsn", options.dataSource, "ODBC data source name")->required();
    configure->add_option("--user", options.userName, "user name (then a password is read)");
    configure->add_flag("--no-check", options.noCheck,
                        "only save; without it the saved connection is opened through the adapter library and "
                        "the probe says whether the data source exists and the login works (exit code 3 when not)");
    // Also set on configure, so its own --help shows the exit codes, where exit 3 comes from.
    app.footer(kExitCodesHelp);
    configure->footer(kExitCodesHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help or the parse error; help returns 0, which is passed on, and any
        // other parse failure becomes exit 2.
        const int code = app.exit(error);
        return code == 0 ? 0 : kExitUsage;
    }

    const std::string command = app.get_subcommands().front()->get_name();
    std::vector<AdapterLog> logs;
    // Starts true so that a name that cannot name a file never leads to the created-configuration
    // note.
    bool configurationExisted = true;
    try {
        // The adapter would take an empty name and make files of it.
        if (options.connection.empty()) {
            throw UsageError("the connection name must not be empty");
        }
        // The per-connection log and the configuration file are looked at only for names that can
        // become a file name, and the default log is always watched.
        if (CanNameLogFile(options.connection)) {
            logs.emplace_back(ConnectionLogPath(options.connection));
            configurationExisted = std::filesystem::exists(ConfigurationFilePath(options.connection));
        }
        logs.emplace_back(DefaultLogPath());
        // configure runs before any replay or recording setup and loads the library itself, and
        // only when it checks.
        if (command == "configure") {
            return RunConfigure(options, configurationExisted);
        }
        // The ReplaySetup lives in this block, so it stays in place while the library is loaded
        // and the read runs.
        std::optional<ReplaySetup> replay;
        if (!options.replay.empty()) {
            const char* driver = std::getenv("VERDANTA_EMULATOR_DRIVER");
            // The driver comes from --replay-driver, else VERDANTA_EMULATOR_DRIVER, else an empty
            // path.
            replay.emplace(options.connection, options.replay,
                           !options.replayDriver.empty() ? options.replayDriver : driver ? driver : "");
        }
        if (!options.record.empty()) {
            // Recording is set up before the library is loaded.
            RecordInto(options.record);
        }
        const AdapterLibrary library(ChooseLibraryPath(options.library));
        RunRead(command, library, options);
        // Even after a successful read, the user is told when the adapter created a placeholder
        // configuration for an unseen name.
        ReportCreatedConfiguration(options.connection, configurationExisted);
        // A data folder that cannot be written means the logs went to the fallback folder; the
        // read itself succeeded, so the exit code is still 0.
        if (const std::optional<std::string> problem = FolderWriteProblem(AdapterDataFolder())) {
            std::cerr << "note: " << *problem << "; the adapter keeps its logs in " << FallbackLogFolder()
                      << " instead\n";
        }
        return 0;
    } catch (const UsageError& error) {
        std::cerr << "tessel-probe: " << error.what() << "\n(see: tessel-probe " << command << " --help)\n";
        return kExitUsage;
    } catch (const std::exception& error) {
        std::cerr << "tessel-probe: " << error.what() << "\n";
        if (command == "configure") {
            // Its message already holds the adapter's whole cause.
            PrintFolderProblem(options.connection);
        } else {
            // For the read commands, the logs the adapter wrote in this run and any placeholder
            // configuration explain the failure.
            PointAtLogs(logs, options.connection);
            ReportCreatedConfiguration(options.connection, configurationExisted);
        }
        return kExitFailure;
    }
}

}  // namespace
}  // namespace tessel_probe

int main(int argc, char** argv) { return tessel_probe::Main(argc, argv); }
