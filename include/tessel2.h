/*
 * tessel2.h - the interface of the Verdanta data-source adapter.
 *
 * A host loads the adapter library and drives it only through the functions
 * declared here. It opens a connection by configuration name, walks a
 * two-level browse tree (connection -> nodes -> tags), reads values into value
 * vectors and frees what it was handed.
 *
 * Conventions that hold for every function below:
 *
 *  - Every tessel2_ function returns a tessel2_status (TESSEL2_OK and the
 *    other codes below). UpdateVerdantaConfiguration returns nothing.
 *  - Arguments are tested first, in the order they are listed, and the first
 *    failed test returns TESSEL2_INVALID_ARGUMENT before any work is done.
 *  - Results are stored through out pointers only on TESSEL2_OK; on any other
 *    code they are left untouched. (tessel2_stringCopy is the one exception:
 *    it stores the needed length before it can return TESSEL2_BUFFER_TOO_SMALL.)
 *  - Handles are opaque 32-bit values. Zero never names an object. A handle
 *    that was freed, that belongs to a closed connection, that names another
 *    kind of object or that was never handed out is recognised and answered
 *    with TESSEL2_INVALID_ARGUMENT. The value of a freed handle (including the
 *    node and tag handles of a closed connection) is not handed out again
 *    before at least 16,711,680 (255 x 65,536) further handles have been
 *    freed after it, as long as fewer than TESSEL2_MAX_HANDLES handles are
 *    live and waiting together; once that many are, the longest-freed value
 *    may be reused at once.
 *  - Times are signed 32-bit seconds since 1970-01-01 00:00:00 UTC. A
 *    negative time or interval is refused with TESSEL2_INVALID_ARGUMENT.
 *    Times handed back are the low 32 bits of the adapter's 64-bit times.
 *  - Texts passed in are zero-terminated narrow (8-bit, UTF-8) strings whose
 *    bytes are passed on unchanged.
 *  - Tag lists are an array of `count` non-zero tag handles; position i of
 *    the array is position i of every value vector that the call returns or
 *    consumes. A zero array, a zero count or a zero entry gives
 *    TESSEL2_INVALID_ARGUMENT before anything is read or written.
 *  - Every string and vector handle handed to the host belongs to the host,
 *    who frees it with tessel2_stringFree or tessel2_vectorFree, before or
 *    after the connection it came from is closed. Node and tag handles belong
 *    to their connection and become invalid when it is closed.
 *  - Failures of the work beneath a function are caught; the function writes
 *    one line "<function>: Operation failed." to the default log file
 *    (VerdantaTesselLog.log in the adapter's data folder) and returns
 *    TESSEL2_FAILED. tessel2_connectionOpen writes "tessel2_connectionOpen:
 *    Operation failed with unknown error." instead, and a plain form that
 *    fails through its Ex form writes the Ex form's line. That line names no
 *    cause: the cause is an Error entry in the connection's own log,
 *    Verdanta_<name>TesselLog.log in the same folder. A log that cannot be
 *    written goes to standard error and to a file of the same name in
 *    ${TMPDIR:-/tmp}/verdanta-tessel-<uid>/ (Windows: %TEMP%\VerdantaTessel\).
 *    No failure leaves a function in any other way, a failed allocation
 *    included.
 *  - The adapter starts no thread. Nothing guards one connection, or one
 *    string or vector handle, against calls from two threads at once; calls
 *    on distinct handles may run on any threads concurrently. A call that
 *    uses a connection, node or tag handle keeps what it names alive until it
 *    returns: a tessel2_connectionClose, tessel2_stringFree or
 *    tessel2_vectorFree on another thread meanwhile makes that call finish on
 *    the object, or answer TESSEL2_INVALID_ARGUMENT when the handle was
 *    retired before the call found it; it never reaches a freed object.
 *  - A tag is always read through the connection it came from: a read or
 *    write through connection B with tag handles of connection A works on
 *    A's database (and logs into A's log), and counts as a call on A for the
 *    rule above. Closing A while such a call runs lets it finish; afterwards
 *    A's tag handles are refused.
 *  - The adapter holds at most TESSEL2_MAX_HANDLES handles at a time (of all
 *    kinds together), and the nodes of at most 65,535 open connections. A
 *    function that would need another handle when the table is full, or
 *    tessel2_connectionOpen of a data source with nodes while that many
 *    connections with nodes are open, returns TESSEL2_FAILED and stores
 *    nothing.
 *  - A host may end, or unload the library (dlclose, FreeLibrary), with
 *    connections, strings and vectors still open: the library's unload
 *    closes those connections (disconnecting from their data sources) and
 *    frees everything it still holds. No call may still be running in the
 *    library on another thread then.
 */
#ifndef TESSEL2_H
#define TESSEL2_H

#include <stdint.h>

#if defined(_WIN32)
#  define TESSEL2_CALL __cdecl
#  define TESSEL2_ENTRY_CALL __stdcall
   /* The DLL's exports come from its module-definition file. */
#  define TESSEL2_API
#else
#  define TESSEL2_CALL
#  define TESSEL2_ENTRY_CALL
#  if defined(__GNUC__)
#    define TESSEL2_API __attribute__((visibility("default")))
#  else
#    define TESSEL2_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Types
 * ------------------------------------------------------------------------- */

/* The result of every tessel2_ function. */
typedef uint32_t tessel2_status;

#define TESSEL2_OK 0u                 /* success */
#define TESSEL2_FAILED 1u             /* the operation failed (logged), or a cell does not hold the requested kind of value */
#define TESSEL2_INVALID_ARGUMENT 2u   /* a zero, stale or foreign handle or pointer, an index out of range, a zero count, a negative time, a vector of the wrong length */
#define TESSEL2_NOT_SUPPORTED 3u      /* the operation is not supported */
#define TESSEL2_BUFFER_TOO_SMALL 4u   /* the caller's buffer is too small (tessel2_stringCopy) */

/* Opaque handles; zero never names an object. */
typedef uint32_t tessel2_connection;
typedef uint32_t tessel2_node;
typedef uint32_t tessel2_tag;
typedef uint32_t tessel2_string;
typedef uint32_t tessel2_vector;

/* Seconds since 1970-01-01 00:00:00 UTC. */
typedef int32_t tessel2_time;

/* What a cell of a value vector holds (tessel2_vectorGetType). */
typedef uint32_t tessel2_value_type;

#define TESSEL2_VALUE_EMPTY 0u  /* no value */
#define TESSEL2_VALUE_TEXT 1u   /* a text (tessel2_vectorGetString) */
#define TESSEL2_VALUE_FLOAT 2u  /* a 32-bit float (tessel2_vectorGetFloat) */

/* The longest vector the adapter holds, in cells. */
#define TESSEL2_MAX_VECTOR_LENGTH 0x3FFFFFFFu

/* How many handles of all kinds may exist at one time. */
#define TESSEL2_MAX_HANDLES 0x00FFFFFFu

/* ---------------------------------------------------------------------------
 * Library
 * ------------------------------------------------------------------------- */

/* Does nothing; returns TESSEL2_OK. Calling it is optional. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_initialize(void);

/* Does nothing; returns TESSEL2_OK. Calling it is optional. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_uninitialize(void);

/*
 * Stores in *identity a new string holding "VerdantaTessel <version>
 * (<build date> <build time>)", for example
 * "VerdantaTessel 0.1.0 (Dec  1 2020 10:14:50)"; the version is the
 * library's TESSEL2_VERSION_STRING.
 * The caller frees the string with tessel2_stringFree.
 * Returns TESSEL2_INVALID_ARGUMENT when identity is NULL.
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_getIdentity(tessel2_string* identity);

/*
 * Runs the configuration dialog for the configuration `name` in a separate
 * process and waits for it to end, then stores in *result a new string
 * holding the same name (whether or not the dialog saved anything). The
 * caller frees it with tessel2_stringFree.
 * Returns TESSEL2_INVALID_ARGUMENT when a pointer is NULL, or when the name
 * cannot name a configuration file (a path separator or a control character)
 * or is too long for a command line; no process is started then.
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_updateConfiguration(const char* name, tessel2_string* result);

/*
 * The entry point of the configuration dialog process. `commandLine` is the
 * configuration name. Shows the dialog, and saves the data source, user name
 * and password when it is closed with OK. Without a display it writes why to
 * standard error and to the configuration's log file and returns. Not meant
 * to be called by hosts: it loads a windowing toolkit into the caller.
 */
TESSEL2_API void TESSEL2_ENTRY_CALL UpdateVerdantaConfiguration(void* window, void* instance,
                                                                const char* commandLine, int32_t showCommand);

/* ---------------------------------------------------------------------------
 * Connections and the browse tree
 * ------------------------------------------------------------------------- */

/*
 * Opens the connection of configuration `name`: reads (or first creates)
 * its configuration file, connects to its data source and builds its nodes
 * and tags. Stores the handle in *connection; close it with
 * tessel2_connectionClose.
 * Returns TESSEL2_OK with a connection that has no nodes when the manifest
 * lists no path and none is configured, or when the driver ends the connect
 * with SQL_NO_DATA (a cancelled prompt) instead of connecting.
 * Returns TESSEL2_INVALID_ARGUMENT when a pointer is NULL or the name cannot
 * name a configuration file (a path separator, a control character, one of
 * : * ? " < > |, a trailing dot or blank, a device name, too long); nothing
 * is created then.
 * Returns TESSEL2_FAILED, and stores nothing, when the connection cannot be
 * built: an unknown data source, a refused login (a wrong password), a
 * database the driver cannot open, a configuration file that is not
 * well-formed or cannot be created, a database error while the tree is
 * built, or no handle left. Unlike the other functions, its line in the
 * default log file then reads "tessel2_connectionOpen: Operation failed with
 * unknown error."; the cause is in the connection's own log,
 * Verdanta_<name>TesselLog.log.
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionOpen(const char* name, tessel2_connection* connection);

/*
 * Destroys the connection with all its nodes and tags and closes its
 * database. Node and tag handles of the connection become invalid; string and
 * vector handles stay valid. A zero handle is accepted. Returns TESSEL2_OK,
 * or TESSEL2_INVALID_ARGUMENT for a non-zero handle that names no open
 * connection.
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionClose(tessel2_connection connection);

/* Stores the number of nodes of the connection in *count.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionGetNumNodes(tessel2_connection connection, uint32_t* count);

/* Stores the node at `index` of the connection's node list in *node. The
 * node belongs to the connection. Returns TESSEL2_INVALID_ARGUMENT for a zero
 * argument or an index not below the node count. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionGetNode(tessel2_connection connection, uint32_t index,
                                                                  tessel2_node* node);

/* Stores the current time in *time.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument; TESSEL2_FAILED on a
 * failure (logged). */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionGetCurrentTime(tessel2_connection connection,
                                                                         tessel2_time* time);

/* Stores in *name a new string holding the node's name (its AG path, or the
 * configured name of an aggregated batch node); the caller frees it.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetName(tessel2_node node, tessel2_string* name);

/* Stores 0 in *count: nodes have no child nodes.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetNumNodes(tessel2_node node, uint32_t* count);

/* Nodes have no child nodes: always returns TESSEL2_INVALID_ARGUMENT and
 * looks at no argument. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetNode(tessel2_node node, uint32_t index, tessel2_node* child);

/* Stores the node's number of tags in *count.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetNumTags(tessel2_node node, uint32_t* count);

/* Stores the tag at `index` of the node's tag order in *tag. The tag belongs
 * to the connection. Returns TESSEL2_INVALID_ARGUMENT for a zero argument or
 * an index not below the tag count. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetTag(tessel2_node node, uint32_t index, tessel2_tag* tag);

/*
 * Stores the start and end times of batch `batch` in *start and *end: the
 * end is -1 while the batch runs, and both are -1 when the node does not
 * know the batch (still TESSEL2_OK). An aggregated batch node takes them from
 * the first of its AG paths that knows the batch. `time` is checked but has
 * no effect.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero node, batch, start or end, or a
 * negative time; TESSEL2_FAILED on a failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetBatchTimes(tessel2_node node, const char* batch,
                                                                  tessel2_time time, tessel2_time* start,
                                                                  tessel2_time* end);

/*
 * Stores in *batches a new vector with one text cell per batch active between
 * `from` and `to`: started at or before `to`, and not ended or ended at or
 * after `from`. An aggregated batch node lists its AG paths' batches path by
 * path, a batch once for each path that has it. Each cell holds the batch
 * identifier, a zero byte, the start time in decimal, a zero byte and the end
 * time in decimal ("-1" for a batch that has not ended); read it with
 * tessel2_vectorGetString and tessel2_stringCopy, which keep the zero bytes.
 * The vector may have length 0.
 * The caller frees it with tessel2_vectorFree.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero node or out pointer, a negative
 * time, or `to` earlier than `from`; TESSEL2_FAILED on a failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_nodeGetActiveBatches(tessel2_node node, tessel2_time from,
                                                                     tessel2_time to, tessel2_vector* batches);

/* Stores in *name a new string holding the tag's name; the caller frees it.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_tagGetName(tessel2_tag tag, tessel2_string* name);

/* Stores the current time in *time.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument; TESSEL2_FAILED on a
 * failure (logged). */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_tagGetUpdateTime(tessel2_tag tag, tessel2_time* time);

/* ---------------------------------------------------------------------------
 * Reading
 *
 * Every read returns new vectors that the caller frees with
 * tessel2_vectorFree. Numbers arrive as 32-bit floats, texts and dates as
 * text, missing values as empty cells. A database error ends the read with
 * TESSEL2_FAILED and closes the connection's database; the next call opens it
 * again. An answer larger than the machine's memory, or needing more handles
 * than TESSEL2_MAX_HANDLES, is refused with TESSEL2_FAILED before anything is
 * read. On any code other than TESSEL2_OK no vector is handed out.
 *
 * A discrete tag of type date reads its stored date in every read (current,
 * historical and batch): a text "YYYY-MM-DD HH:MM:SS" (followed by a fraction
 * of a second when the server stores one), the server's local wall-clock
 * time as stored.
 *
 * AG paths, tag names, batch names and field names go into the statements
 * inside quoted SQL literals with every single quote doubled, so a name that
 * holds a quote selects its own rows, and no name changes what a statement
 * does.
 * ------------------------------------------------------------------------- */

/*
 * Stores in *values a new vector with one cell per tag: the tags' current
 * values. Returns TESSEL2_INVALID_ARGUMENT as under "Tag lists";
 * TESSEL2_FAILED on a failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadCurrentData(tessel2_connection connection,
                                                                          const tessel2_tag* tags, uint32_t count,
                                                                          tessel2_vector* values);

/* tessel2_connectionReadHistoricalDataEx with interval 0 and one row. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadHistoricalData(tessel2_connection connection,
                                                                             const tessel2_tag* tags, uint32_t count,
                                                                             tessel2_time time,
                                                                             tessel2_vector* rows);

/*
 * Reads the tags on the time grid start, start + interval, ...,
 * start + (rowCount - 1) * interval. Stores rowCount new vectors in
 * rows[0..rowCount-1] (an array the caller provides), row r holding one cell
 * per tag: the last value at or before grid time r.
 * Returns TESSEL2_INVALID_ARGUMENT as under "Tag lists", and for a NULL rows,
 * a negative start or interval or a zero rowCount; TESSEL2_FAILED on a
 * failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadHistoricalDataEx(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time start,
    tessel2_time interval, uint32_t rowCount, tessel2_vector* rows);

/* tessel2_connectionReadBatchDataEx at the current time (taken in 64 bits, so
 * the call works after 2038 too; the time enters no query). */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadBatchData(tessel2_connection connection,
                                                                        const tessel2_tag* tags, uint32_t count,
                                                                        const char* batch, tessel2_vector* values);

/*
 * Stores in *values a new vector with one cell per tag: its value in batch
 * `batch` (an empty cell where the batch has none). `time` is checked but has
 * no effect.
 * Returns TESSEL2_INVALID_ARGUMENT as under "Tag lists", and for a NULL batch
 * or values or a negative time; TESSEL2_FAILED on a failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadBatchDataEx(tessel2_connection connection,
                                                                          const tessel2_tag* tags, uint32_t count,
                                                                          const char* batch, tessel2_time time,
                                                                          tessel2_vector* values);

/*
 * Stores count new vectors in vectors[0..count-1] (an array the caller
 * provides): vector i holds the replicate values of tag i in batch `batch`
 * as floats (a missing value as 0), or one average per replicate group when
 * the configuration names the tag's GroupByReplicateID. Tags that are not
 * replicate tags get empty vectors. `time` is checked but has no effect.
 * Returns TESSEL2_INVALID_ARGUMENT as under "Tag lists", and for a NULL batch
 * or vectors or a negative time; TESSEL2_FAILED on a failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionReadDiscreteData(tessel2_connection connection,
                                                                           const tessel2_tag* tags, uint32_t count,
                                                                           const char* batch, tessel2_time time,
                                                                           tessel2_vector* vectors);

/* ---------------------------------------------------------------------------
 * Writing
 *
 * The adapter does not write to the database. The historical and batch
 * writes check their arguments, log that writing is not implemented and
 * return TESSEL2_OK; the discrete write is not supported. The vectors passed
 * in stay the caller's.
 * ------------------------------------------------------------------------- */

/* tessel2_connectionWriteHistoricalDataEx with interval 0, one row and the
 * one vector `row`. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteHistoricalData(tessel2_connection connection,
                                                                              const tessel2_tag* tags,
                                                                              uint32_t count, tessel2_time time,
                                                                              tessel2_vector row);

/*
 * Checks the arguments and each row's vector (one cell per tag) just before
 * that row; writes nothing.
 * Returns TESSEL2_INVALID_ARGUMENT as under "Tag lists", for a NULL rows, a
 * zero rowCount, a negative start or interval, or a row vector that is zero
 * or of the wrong length; TESSEL2_FAILED on a failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteHistoricalDataEx(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time start,
    tessel2_time interval, uint32_t rowCount, const tessel2_vector* rows);

/* tessel2_connectionWriteBatchDataEx at the current time (taken in 64 bits,
 * so the call works after 2038 too). */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteBatchData(tessel2_connection connection,
                                                                         const tessel2_tag* tags, uint32_t count,
                                                                         const char* batch, tessel2_vector values);

/*
 * Checks the arguments; writes nothing.
 * Returns TESSEL2_INVALID_ARGUMENT as under "Tag lists", for a NULL batch, a
 * zero vector or one whose length differs from count, or a negative time;
 * TESSEL2_FAILED on a failure (logged).
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteBatchDataEx(tessel2_connection connection,
                                                                           const tessel2_tag* tags, uint32_t count,
                                                                           const char* batch, tessel2_time time,
                                                                           tessel2_vector values);

/* Not supported: always returns TESSEL2_NOT_SUPPORTED, whatever the
 * arguments. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_connectionWriteDiscreteData(tessel2_connection connection,
                                                                           const tessel2_tag* tags, uint32_t count,
                                                                           const char* batch, tessel2_time time,
                                                                           const tessel2_vector* vectors);

/* ---------------------------------------------------------------------------
 * Strings
 *
 * A string is a byte sequence with a length and no terminator of its own; it
 * may hold zero bytes.
 * ------------------------------------------------------------------------- */

/* Stores in *string a new string holding the bytes of `text` up to its
 * terminator. The caller frees it with tessel2_stringFree.
 * Returns TESSEL2_INVALID_ARGUMENT when a pointer is NULL; TESSEL2_FAILED
 * when memory or handles run out. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_stringCreate(const char* text, tessel2_string* string);

/*
 * Copies the string's bytes into `buffer`. On entry *size is the buffer's
 * capacity in bytes; on return it is the string's length (also when the
 * result is TESSEL2_BUFFER_TOO_SMALL). Exactly `length` bytes are copied and
 * no terminating zero is written: the caller ends the text itself.
 *
 * Returns, in this order of tests:
 *  TESSEL2_INVALID_ARGUMENT  string or size is zero (nothing stored);
 *  TESSEL2_BUFFER_TOO_SMALL  capacity below the length (buffer untouched);
 *  TESSEL2_OK                the length is 0 (buffer untouched, may be NULL);
 *  TESSEL2_INVALID_ARGUMENT  buffer is NULL;
 *  TESSEL2_OK                the bytes were copied.
 * A caller that does not know the length calls first with capacity 0.
 */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_stringCopy(tessel2_string string, char* buffer, uint32_t* size);

/* Frees the string. A zero handle is accepted and ignored. Returns
 * TESSEL2_OK, or TESSEL2_INVALID_ARGUMENT for a non-zero handle that names no
 * string. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_stringFree(tessel2_string string);

/* ---------------------------------------------------------------------------
 * Value vectors
 *
 * An ordered sequence of cells, each empty, a 32-bit float or a text.
 * Indexed calls refuse an index not below the length with
 * TESSEL2_INVALID_ARGUMENT.
 * ------------------------------------------------------------------------- */

/* Stores in *vector a new vector of `length` empty cells. The caller frees it
 * with tessel2_vectorFree.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero length, a length above
 * TESSEL2_MAX_VECTOR_LENGTH or a NULL vector; TESSEL2_FAILED when memory or
 * handles run out. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorCreate(uint32_t length, tessel2_vector* vector);

/* Frees the vector and its cells. A zero handle is accepted and ignored.
 * Returns TESSEL2_OK, or TESSEL2_INVALID_ARGUMENT for a non-zero handle that
 * names no vector. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorFree(tessel2_vector vector);

/* Stores the number of cells in *length.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetLength(tessel2_vector vector, uint32_t* length);

/* Stores the kind of cell `index` (TESSEL2_VALUE_EMPTY, _TEXT or _FLOAT) in
 * *type. Returns TESSEL2_INVALID_ARGUMENT for a zero argument or an index out
 * of range. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetType(tessel2_vector vector, uint32_t index,
                                                              tessel2_value_type* type);

/* Stores the float of cell `index` in *value, bit for bit.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument or an index out of
 * range; TESSEL2_FAILED when the cell does not hold a float. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetFloat(tessel2_vector vector, uint32_t index, float* value);

/* Stores in *string a new string holding a copy of the text of cell `index`,
 * zero bytes included; the caller frees it with tessel2_stringFree.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero argument or an index out of
 * range; TESSEL2_FAILED when the cell does not hold a text, or when memory or
 * handles run out. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorGetString(tessel2_vector vector, uint32_t index,
                                                                tessel2_string* string);

/* Cell `index` holds `value` from now on.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero vector or an index out of
 * range. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorSetFloat(tessel2_vector vector, uint32_t index, float value);

/* Cell `index` holds a copy of the bytes of `text` up to its terminator.
 * Returns TESSEL2_INVALID_ARGUMENT for a zero vector or text or an index out
 * of range (the cell is left as it was); TESSEL2_FAILED when memory runs
 * out. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorSetString(tessel2_vector vector, uint32_t index,
                                                                const char* text);

/* Cell `index` is emptied. Returns TESSEL2_INVALID_ARGUMENT for a zero vector
 * or an index out of range. */
TESSEL2_API tessel2_status TESSEL2_CALL tessel2_vectorSetNull(tessel2_vector vector, uint32_t index);

/* ---------------------------------------------------------------------------
 * Function-pointer types
 *
 * One type per export, named after it with the suffix _fn, for hosts that
 * load the library at run time and look the functions up by name:
 *
 *     tessel2_connectionOpen_fn open;
 *     void* symbol = dlsym(library, "tessel2_connectionOpen");
 *     memcpy(&open, &symbol, sizeof open);
 *
 * (ISO C has no cast from void* to a function pointer, hence the memcpy,
 * from <string.h>.) On Windows GetProcAddress returns a function pointer,
 * which may be copied the same way. The types carry the calling convention,
 * so a call through them is right on 32-bit Windows too, where
 * UpdateVerdantaConfiguration is __stdcall and every other export __cdecl.
 * The library exports exactly these 42 names, undecorated.
 * ------------------------------------------------------------------------- */

typedef tessel2_status (TESSEL2_CALL *tessel2_initialize_fn)(void);
typedef tessel2_status (TESSEL2_CALL *tessel2_uninitialize_fn)(void);
typedef tessel2_status (TESSEL2_CALL *tessel2_getIdentity_fn)(tessel2_string* identity);
typedef tessel2_status (TESSEL2_CALL *tessel2_updateConfiguration_fn)(const char* name, tessel2_string* result);
typedef void (TESSEL2_ENTRY_CALL *UpdateVerdantaConfiguration_fn)(
    void* window, void* instance, const char* commandLine, int32_t showCommand);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionOpen_fn)(const char* name, tessel2_connection* connection);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionClose_fn)(tessel2_connection connection);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionGetNumNodes_fn)(tessel2_connection connection, uint32_t* count);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionGetNode_fn)(
    tessel2_connection connection, uint32_t index, tessel2_node* node);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionGetCurrentTime_fn)(
    tessel2_connection connection, tessel2_time* time);
typedef tessel2_status (TESSEL2_CALL *tessel2_nodeGetName_fn)(tessel2_node node, tessel2_string* name);
typedef tessel2_status (TESSEL2_CALL *tessel2_nodeGetNumNodes_fn)(tessel2_node node, uint32_t* count);
typedef tessel2_status (TESSEL2_CALL *tessel2_nodeGetNode_fn)(tessel2_node node, uint32_t index, tessel2_node* child);
typedef tessel2_status (TESSEL2_CALL *tessel2_nodeGetNumTags_fn)(tessel2_node node, uint32_t* count);
typedef tessel2_status (TESSEL2_CALL *tessel2_nodeGetTag_fn)(tessel2_node node, uint32_t index, tessel2_tag* tag);
typedef tessel2_status (TESSEL2_CALL *tessel2_nodeGetBatchTimes_fn)(
    tessel2_node node, const char* batch, tessel2_time time, tessel2_time* start, tessel2_time* end);
typedef tessel2_status (TESSEL2_CALL *tessel2_nodeGetActiveBatches_fn)(
    tessel2_node node, tessel2_time from, tessel2_time to, tessel2_vector* batches);
typedef tessel2_status (TESSEL2_CALL *tessel2_tagGetName_fn)(tessel2_tag tag, tessel2_string* name);
typedef tessel2_status (TESSEL2_CALL *tessel2_tagGetUpdateTime_fn)(tessel2_tag tag, tessel2_time* time);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionReadCurrentData_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_vector* values);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionReadHistoricalData_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time time, tessel2_vector* rows);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionReadHistoricalDataEx_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time start, tessel2_time interval,
    uint32_t rowCount, tessel2_vector* rows);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionReadBatchData_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, const char* batch, tessel2_vector* values);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionReadBatchDataEx_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, const char* batch, tessel2_time time,
    tessel2_vector* values);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionReadDiscreteData_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, const char* batch, tessel2_time time,
    tessel2_vector* vectors);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionWriteHistoricalData_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time time, tessel2_vector row);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionWriteHistoricalDataEx_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, tessel2_time start, tessel2_time interval,
    uint32_t rowCount, const tessel2_vector* rows);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionWriteBatchData_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, const char* batch, tessel2_vector values);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionWriteBatchDataEx_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, const char* batch, tessel2_time time,
    tessel2_vector values);
typedef tessel2_status (TESSEL2_CALL *tessel2_connectionWriteDiscreteData_fn)(
    tessel2_connection connection, const tessel2_tag* tags, uint32_t count, const char* batch, tessel2_time time,
    const tessel2_vector* vectors);
typedef tessel2_status (TESSEL2_CALL *tessel2_stringCreate_fn)(const char* text, tessel2_string* string);
typedef tessel2_status (TESSEL2_CALL *tessel2_stringCopy_fn)(tessel2_string string, char* buffer, uint32_t* size);
typedef tessel2_status (TESSEL2_CALL *tessel2_stringFree_fn)(tessel2_string string);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorCreate_fn)(uint32_t length, tessel2_vector* vector);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorFree_fn)(tessel2_vector vector);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorGetLength_fn)(tessel2_vector vector, uint32_t* length);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorGetType_fn)(
    tessel2_vector vector, uint32_t index, tessel2_value_type* type);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorGetFloat_fn)(tessel2_vector vector, uint32_t index, float* value);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorGetString_fn)(
    tessel2_vector vector, uint32_t index, tessel2_string* string);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorSetFloat_fn)(tessel2_vector vector, uint32_t index, float value);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorSetString_fn)(
    tessel2_vector vector, uint32_t index, const char* text);
typedef tessel2_status (TESSEL2_CALL *tessel2_vectorSetNull_fn)(tessel2_vector vector, uint32_t index);

/* ---------------------------------------------------------------------------
 * Version
 *
 * The version of this interface and of the library built with it. The build
 * takes its version from these three lines; TESSEL2_VERSION is
 * major * 1000000 + minor * 1000 + patch, for comparisons in #if.
 * ------------------------------------------------------------------------- */

#define TESSEL2_VERSION_MAJOR 0
#define TESSEL2_VERSION_MINOR 1
#define TESSEL2_VERSION_PATCH 0

#define TESSEL2_VERSION (TESSEL2_VERSION_MAJOR * 1000000L + TESSEL2_VERSION_MINOR * 1000L + TESSEL2_VERSION_PATCH)

#define TESSEL2_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define TESSEL2_VERSION_TEXT(major, minor, patch) TESSEL2_VERSION_TEXT_(major, minor, patch)
/* "major.minor.patch", for example "0.1.0". */
#define TESSEL2_VERSION_STRING TESSEL2_VERSION_TEXT(TESSEL2_VERSION_MAJOR, TESSEL2_VERSION_MINOR, TESSEL2_VERSION_PATCH)

#ifdef __cplusplus
}
#endif

#endif /* TESSEL2_H */
