/*
 * Opens a connection through the adapter library as a host would, and when that fails, works out
 * why from two sources: the failure entries the adapter logged during the attempt, and the ODBC
 * driver manager's own list of data sources. The log marks are taken before the open, so only this
 * attempt's entries are read. The default log is added only when the open itself failed. The
 * newest logged connect failure picks the outcome by keyword; with none logged, a data source the
 * driver manager does not define still counts as missing.
 */
#include "ConnectionCheck.h"

#include <algorithm>
#include <cctype>

#include "DataSources.h"
#include "LogFiles.h"

namespace tessel_probe {

namespace {

// Each byte goes through unsigned char, so bytes above 127 never reach std::tolower as negative
// values.
std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The words must already be lower case, since they are matched as substrings of lowered text; any
// one match is enough.
bool Mentions(const std::string& loweredText, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return loweredText.find(word) != std::string::npos; });
}

// The adapter's entry for a connect that failed, among a connection's
// logged failures.
bool IsConnectFailure(const std::string& message)
{
    return message.find("Unable to open database connection") != std::string::npos;
}

}  // namespace

// The missing data source is tested first, so a cause that mentions both IM002 and a password
// gives NoDataSource. Only a definite false from the driver manager counts here; an unknown answer
// leaves the decision to the text. For example, "Login failed for user x" with `defined` true
// gives LoginRefused, and a text with no keyword gives ConnectFailed.
CheckOutcome ClassifyConnectFailure(const std::string& cause, std::optional<bool> defined)
{
    const std::string text = Lowered(cause);
    if (defined == false || Mentions(text, {"im002", "data source name not found"})) {
        return CheckOutcome::NoDataSource;
    }
    // Class 28 is the invalid authorisation of every driver (28000, or
    // PostgreSQL's 28P01); the texts are those drivers give without a state.
    if (Mentions(text, {"28000", "28p01", "login failed", "authentication failed", "invalid authorization",
                        "password"})) {
        return CheckOutcome::LoginRefused;
    }
    return CheckOutcome::ConnectFailed;
}

CheckResult CheckConnection(const AdapterLibrary& library, const std::string& name, const std::string& dataSource)
{
    // The marks must exist before the open, or NewFailures would also return entries from earlier
    // runs.
    const AdapterLog connectionLog(ConnectionLogPath(name));
    const AdapterLog defaultLog(DefaultLogPath());
    CheckResult result;
    tessel2_connection connection = 0;
    const tessel2_status opened =
        library.CallForStatus<decltype(::tessel2_connectionOpen)>("tessel2_connectionOpen", name.c_str(), &connection);
    // The node count is asked for only on an open connection, and the connection is closed again
    // at once.
    if (opened == TESSEL2_OK) {
        library.CallForStatus<decltype(::tessel2_connectionGetNumNodes)>("tessel2_connectionGetNumNodes", connection,
                                                                          &result.nodes);
        library.CallForStatus<decltype(::tessel2_connectionClose)>("tessel2_connectionClose", connection);
    }
    result.causes = connectionLog.NewFailures();
    // The default log may hold entries from the open call itself, so it is read only when that
    // call failed, after the connection's own entries.
    if (opened != TESSEL2_OK) {
        const std::vector<std::string> guard = defaultLog.NewFailures();
        result.causes.insert(result.causes.end(), guard.begin(), guard.end());
    }
    const std::optional<bool> defined = DataSourceDefined(DataSourceName(dataSource));
    // The causes run oldest first, so the reverse search finds the newest connect failure.
    const auto connect = std::find_if(result.causes.rbegin(), result.causes.rend(), IsConnectFailure);
    if (connect != result.causes.rend()) {
        result.outcome = ClassifyConnectFailure(*connect, defined);
    } else if (defined == false) {
        // The log may hide the failure (LogLevel 0); the driver manager does not.
        result.outcome = CheckOutcome::NoDataSource;
    } else if (opened != TESSEL2_OK) {
        // Only reached when the driver manager says the data source exists or cannot answer; a
        // successful open with no logged failure keeps Works.
        result.outcome = CheckOutcome::ConnectionNotOpened;
    }
    return result;
}

}  // namespace tessel_probe
