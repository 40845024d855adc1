// The real ODBC driver behind the forwarding driver, loaded with dlopen from
// the path that the data source names. Each path is loaded once per process
// and stays loaded while the process runs.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

namespace verdanta_forward {

#define VERDANTA_FORWARD_CALLS(X)                                                                              \
    X(SQLAllocHandle) X(SQLFreeHandle) X(SQLFreeStmt) X(SQLSetEnvAttr) X(SQLDriverConnect) X(SQLDisconnect)    \
    X(SQLSetConnectAttr) X(SQLGetConnectAttr) X(SQLEndTran) X(SQLGetInfo) X(SQLGetDiagRec) X(SQLGetDiagField) \
    X(SQLPrepare) X(SQLExecute) X(SQLExecDirect) X(SQLNumParams) X(SQLBindParameter) X(SQLRowCount)           \
    X(SQLMoreResults) X(SQLCancel) X(SQLCloseCursor) X(SQLSetStmtAttr) X(SQLGetStmtAttr)                     \
    X(SQLNumResultCols) X(SQLDescribeCol) X(SQLColAttribute) X(SQLBindCol) X(SQLFetch) X(SQLFetchScroll)     \
    X(SQLGetData) X(SQLTables) X(SQLColumns) X(SQLGetTypeInfo)

class RealDriver {
public:
    // Raises OdbcError IM003 when the library cannot be loaded or lacks an
    // entry point. Each connection holds its driver: a host that ends with
    // connections open has them closed after the list of loaded drivers is
    // gone.
    static std::shared_ptr<const RealDriver> Load(const std::string& path);

    explicit RealDriver(const std::string& path);
    ~RealDriver();
    RealDriver(const RealDriver&) = delete;
    RealDriver& operator=(const RealDriver&) = delete;

#define VERDANTA_FORWARD_POINTER(name) decltype(&::name) name = nullptr;
    VERDANTA_FORWARD_CALLS(VERDANTA_FORWARD_POINTER)
#undef VERDANTA_FORWARD_POINTER

private:
    void* library_ = nullptr;
};

}  // namespace verdanta_forward
