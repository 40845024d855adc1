/*
 * Asks the ODBC driver manager directly whether a data source name is defined, by walking
 * SQLDataSources from the first entry in an ODBC 3 environment. OdbcHandle frees the environment
 * on every return path. DataSourceName first reduces a connection-string setting to its DSN
 * attribute. An empty optional means the driver manager could not be asked, which callers keep
 * apart from a definite no.
 */
#include "DataSources.h"

#include <sql.h>
#include <sqlext.h>

#include <strings.h>

#include <vector>

namespace tessel_probe {

namespace {

// An ODBC handle freed with its owner.
class OdbcHandle {
public:
    // A failed allocation leaves a null handle, which the destructor does not free and callers
    // test through Get.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_))) {
            handle_ = SQL_NULL_HANDLE;
        }
    }
    ~OdbcHandle()
    {
        if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    SQLHANDLE Get() const { return handle_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

}  // namespace

std::string DataSourceName(const std::string& dsnSetting)
{
    // The prefix is matched ignoring case: "dsn=Plant;UID=x" gives "Plant", "DSN=Plant" gives
    // "Plant", and any setting not starting with DSN= comes back unchanged.
    if (dsnSetting.size() < 4 || strncasecmp(dsnSetting.c_str(), "DSN=", 4) != 0) {
        return dsnSetting;
    }
    return dsnSetting.substr(4, dsnSetting.find(';') == std::string::npos ? std::string::npos
                                                                             : dsnSetting.find(';') - 4);
}

std::optional<bool> DataSourceDefined(const std::string& name)
{
    const OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    // The driver manager needs the ODBC version set on the environment before it lists data
    // sources; either failure counts as unknown, not as undefined.
    if (environment.Get() == SQL_NULL_HANDLE ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0))) {
        return std::nullopt;
    }
    // One byte beyond the longest data source name leaves room for the terminator.
    std::vector<SQLCHAR> server(SQL_MAX_DSN_LENGTH + 1);
    std::vector<SQLCHAR> description(1024);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT serverLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN result = SQLDataSources(
            environment.Get(), direction, server.data(), static_cast<SQLSMALLINT>(server.size()), &serverLength,
            description.data(), static_cast<SQLSMALLINT>(description.size()), &descriptionLength);
        // SQL_NO_DATA means the list is exhausted, including an empty list on the first call, so
        // the name is not defined.
        if (result == SQL_NO_DATA) {
            return false;
        }
        if (!SQL_SUCCEEDED(result)) {
            return std::nullopt;
        }
        // Names are compared ignoring ASCII case, matching the driver manager's lookup.
        if (strcasecmp(reinterpret_cast<const char*>(server.data()), name.c_str()) == 0) {
            return true;
        }
        direction = SQL_FETCH_NEXT;
    }
}

}  // namespace tessel_probe
