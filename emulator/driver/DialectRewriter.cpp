#include "DialectRewriter.h"

#include "OdbcError.h"
#include "SqlColumnType.h"
#include "SqlTokenizer.h"
#include "TimestampLiteral.h"

#include <sqlext.h>
#include <strings.h>

#include <algorithm>

namespace verdanta_emulator {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

bool IsName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

// `text` as an SQL string literal.
std::string QuotedLiteral(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

// Words that end a FROM item instead of naming its alias.
bool IsClauseWord(const Token& t) {
    static const char* const words[] = {"WHERE", "GROUP", "ORDER", "HAVING", "LIMIT", "UNION", "EXCEPT",
                                        "INTERSECT", "JOIN", "INNER", "LEFT", "RIGHT", "CROSS", "OUTER",
                                        "NATURAL", "ON", "USING", "FULL", "WINDOW"};
    for (const char* word : words) {
        if (t.Is(word)) return true;
    }
    return false;
}

// One SELECT and the stretch of tokens it governs.
struct Scope {
    int depth = 0;
    size_t select = 0;        // position in the significant-token list
    size_t endToken = kNone;  // token index the scope ends before (')' or ';'), kNone: end of text
    size_t endSig = kNone;
    size_t topWord = kNone;   // significant positions of TOP and its count
    size_t from = kNone;
    std::string table;        // first FROM table, upper case
    std::string qualifier;    // alias, or the table name as written
    size_t fromItemEnd = kNone;  // the table's (or its alias's) significant position
    std::vector<std::string> keyConjuncts;  // WHERE terms on the N_PARAM key alone
    std::string filterParameter;  // the literal of a PARAMETER=... term of the WHERE
    bool rangeOfOnePath = false;  // the terms fix AG_PATH and PARAMETER and bound TIME on both sides
    bool grouped = false;         // DISTINCT or GROUP BY at the scope's own level
};

class Rewriter {
public:
    Rewriter(const std::string& sql, SqlTarget target) : tokens_(Tokenize(sql)), target_(target) {}

    RewrittenStatement Run() {
        CollapseThreePartNames();
        if (target_ == SqlTarget::PostgreSql) QuoteReservedColumnNames();
        QuoteStringAliases();
        Index();
        CheckTimestampLiterals();
        FindScopes();
        for (Scope& scope : scopes_) AnalyseScope(scope);
        replacement_.assign(tokens_.size(), std::string());
        replaced_.assign(tokens_.size(), false);
        after_.assign(tokens_.size(), std::string());
        pivots_.assign(scopes_.size(), {});
        RewriteFunctions();
        RewrittenStatement out;
        out.columns = Hints();
        out.sql = Emit();
        return out;
    }

private:
    // SCHEMA.OAUSER.<table> is the server's own qualifier and names the
    // table; a table under any other qualifier does not exist here.
    void CollapseThreePartNames() {
        for (size_t i = 0; i + 4 < tokens_.size(); ++i) {
            if (IsName(tokens_[i]) && tokens_[i + 1].IsSymbol('.') && IsName(tokens_[i + 2]) &&
                tokens_[i + 3].IsSymbol('.') && IsName(tokens_[i + 4]) && (i == 0 || !tokens_[i - 1].IsSymbol('.'))) {
                if (!tokens_[i].Is("SCHEMA") || !tokens_[i + 2].Is("OAUSER")) {
                    throw OdbcError("42S02", "Base table or view not found: " + tokens_[i].text + "." +
                                                 tokens_[i + 2].text + "." + tokens_[i + 4].text);
                }
                tokens_.erase(tokens_.begin() + static_cast<long>(i), tokens_.begin() + static_cast<long>(i) + 4);
            }
        }
    }

    // OFFSET names a column of the continuous data, but PostgreSQL reserves
    // the word; the schema there declares the column as "offset".
    void QuoteReservedColumnNames() {
        for (Token& t : tokens_) {
            if (t.Is("OFFSET")) t = {TokenKind::QuotedName, "\"offset\""};
        }
    }

    // A time literal compared with a timestamp column or d_param(...) is
    // read as a timestamp: malformed text fails (22007), valid text is put
    // in the stored form so that comparing texts compares times.
    void CheckTimestampLiterals() {
        for (size_t k = 1; k + 1 < sig_.size(); ++k) {
            if (!IsComparison(Sig(k))) continue;
            if (Sig(k + 1).kind == TokenKind::String && TimestampEndsAt(k - 1)) {
                tokens_[sig_[k + 1]].text = CanonicalTimestampLiteral(Sig(k + 1).text);
            } else if (Sig(k - 1).kind == TokenKind::String && TimestampStartsAt(k + 1)) {
                tokens_[sig_[k - 1]].text = CanonicalTimestampLiteral(Sig(k - 1).text);
            }
        }
    }

    static bool IsComparison(const Token& t) {
        if (t.kind != TokenKind::Symbol) return false;
        return t.text == "=" || t.text == "<" || t.text == ">" || t.text == "<=" || t.text == ">=" ||
               t.text == "<>" || t.text == "!=" || t.text == "==";
    }

    static bool IsTimestampColumn(const Token& t) { return t.Is("TIME") || t.Is("DATE_VALUE") || t.Is("PS_DATE"); }

    // The operand that ends at significant position k is a timestamp: a
    // timestamp column (qualified or not) or a d_param(...) call.
    bool TimestampEndsAt(size_t k) const {
        if (IsTimestampColumn(Sig(k))) return true;
        if (!Sig(k).IsSymbol(')')) return false;
        for (size_t j = k; j-- > 0;) {
            if (Sig(j).IsSymbol('(') && depth_[j] == depth_[k]) return j > 0 && Sig(j - 1).Is("D_PARAM");
        }
        return false;
    }

    bool TimestampStartsAt(size_t k) const {
        if (Sig(k).Is("D_PARAM")) return true;
        if (k + 2 < sig_.size() && IsName(Sig(k)) && Sig(k + 1).IsSymbol('.')) return IsTimestampColumn(Sig(k + 2));
        return IsTimestampColumn(Sig(k)) && !(k + 1 < sig_.size() && Sig(k + 1).IsSymbol('('));
    }

    void QuoteStringAliases() {
        for (size_t i = 0; i < tokens_.size(); ++i) {
            if (!tokens_[i].Is("AS")) continue;
            size_t j = i + 1;
            while (j < tokens_.size() && tokens_[j].kind == TokenKind::Space) ++j;
            if (j >= tokens_.size() || tokens_[j].kind != TokenKind::String) continue;
            const std::string& quoted = tokens_[j].text;
            std::string name = "\"";
            for (size_t k = 1; k + 1 < quoted.size(); ++k) {
                if (quoted[k] == '\'' && quoted[k + 1] == '\'') ++k;
                if (quoted[k] == '"') name += '"';
                name += quoted[k];
            }
            name += '"';
            tokens_[j] = {TokenKind::QuotedName, name};
        }
    }

    void Index() {
        int depth = 0;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            if (tokens_[i].kind == TokenKind::Space) continue;
            if (tokens_[i].IsSymbol(')')) --depth;
            sig_.push_back(i);
            depth_.push_back(depth);
            if (tokens_[i].IsSymbol('(')) ++depth;
        }
    }

    const Token& Sig(size_t k) const { return tokens_[sig_[k]]; }

    void FindScopes() {
        std::vector<size_t> open;
        auto close = [&](size_t k, int depth) {
            while (!open.empty() && scopes_[open.back()].depth >= depth) {
                scopes_[open.back()].endToken = sig_[k];
                scopes_[open.back()].endSig = k;
                open.pop_back();
            }
        };
        for (size_t k = 0; k < sig_.size(); ++k) {
            const Token& t = Sig(k);
            if (t.IsSymbol(')')) close(k, depth_[k] + 1);
            else if (t.IsSymbol(';')) close(k, depth_[k]);
            else if (t.Is("SELECT")) {
                close(k, depth_[k]);
                Scope scope;
                scope.depth = depth_[k];
                scope.select = k;
                open.push_back(scopes_.size());
                scopes_.push_back(scope);
            }
        }
    }

    size_t ScopeEnd(const Scope& scope) const { return scope.endSig == kNone ? sig_.size() : scope.endSig; }

    void AnalyseScope(Scope& scope) {
        size_t k = scope.select + 1;
        const size_t end = ScopeEnd(scope);
        if (k < end && (Sig(k).Is("DISTINCT") || Sig(k).Is("ALL"))) ++k;
        if (k + 1 < end && Sig(k).Is("TOP") && Sig(k + 1).kind == TokenKind::Number) scope.topWord = k;
        for (size_t f = k; f < end; ++f) {
            if (depth_[f] != scope.depth || !Sig(f).Is("FROM")) continue;
            scope.from = f;
            if (f + 1 < end && IsName(Sig(f + 1))) {
                scope.table = Sig(f + 1).text;
                std::transform(scope.table.begin(), scope.table.end(), scope.table.begin(), ::toupper);
                scope.qualifier = Sig(f + 1).text;
                scope.fromItemEnd = f + 1;
                size_t a = f + 2;
                if (a < end && Sig(a).Is("AS")) ++a;
                if (a < end && IsName(Sig(a)) && !IsClauseWord(Sig(a))) {
                    scope.qualifier = Sig(a).text;
                    scope.fromItemEnd = a;
                }
            }
            break;
        }
        for (size_t g = scope.select + 1; g < end; ++g) {
            if (depth_[g] == scope.depth && (Sig(g).Is("DISTINCT") || Sig(g).Is("GROUP"))) scope.grouped = true;
        }
        if (target_ == SqlTarget::PostgreSql && scope.table == "AG_C_DATA") FindKeyConjuncts(scope);
    }

    // The continuous N_PARAM of a range read pivots the range once (see
    // PivotJoin) instead of looking up each parameter of each row. That
    // needs a SELECT over the one table with nothing but WHERE, ORDER BY
    // and LIMIT after it, whose WHERE names one path and a closed time
    // range: the rows of the same path and time meet those terms too, so
    // they can be repeated inside the pivot. Terms joined by OR, or on other
    // columns, stay outside.
    void FindKeyConjuncts(Scope& scope) {
        if (scope.fromItemEnd == kNone) return;
        const size_t end = ScopeEnd(scope);
        for (size_t k = scope.select + 1; k < scope.from; ++k) {
            if (Sig(k).Is("DISTINCT") || (Sig(k).IsSymbol('*') && depth_[k] == scope.depth)) return;
        }
        const size_t where = scope.fromItemEnd + 1;
        if (where >= end || !Sig(where).Is("WHERE")) return;
        size_t whereEnd = where + 1;
        while (whereEnd < end && !(depth_[whereEnd] == scope.depth && (Sig(whereEnd).Is("ORDER") ||
                                                                      Sig(whereEnd).Is("LIMIT")))) {
            const Token& t = Sig(whereEnd);
            if (depth_[whereEnd] == scope.depth && (t.Is("OR") || IsClauseWord(t))) return;
            ++whereEnd;
        }
        bool pathFixed = false, timeFrom = false, timeTo = false;
        size_t start = where + 1;
        for (size_t k = start; k <= whereEnd; ++k) {
            if (k < whereEnd && !(Sig(k).Is("AND") && depth_[k] == scope.depth)) continue;
            KeyConjunct(scope, start, k, pathFixed, timeFrom, timeTo);
            start = k + 1;
        }
        scope.rangeOfOnePath = pathFixed && timeFrom && timeTo && !scope.filterParameter.empty();
    }

    // Takes the term between significant positions a and b (exclusive)
    // when it compares AG_PATH or TIME of the scope's row with a literal.
    void KeyConjunct(Scope& scope, size_t a, size_t b, bool& pathFixed, bool& timeFrom, bool& timeTo) {
        auto column = [&](size_t at, size_t& next) -> const Token* {
            if (at + 2 < b && IsName(Sig(at)) && Sig(at + 1).IsSymbol('.') && SameName(Sig(at), scope.qualifier)) {
                at += 2;
            }
            if (at >= b || !(Sig(at).Is("AG_PATH") || Sig(at).Is("TIME") || Sig(at).Is("PARAMETER"))) return nullptr;
            next = at + 1;
            return &Sig(at);
        };
        auto literal = [&](size_t at) {
            return at < b && (Sig(at).kind == TokenKind::String || Sig(at).kind == TokenKind::Number);
        };
        size_t next = 0;
        const Token* name = nullptr;
        std::string op;
        std::string value;
        if ((name = column(a, next)) != nullptr && next + 2 == b && IsComparison(Sig(next)) && literal(next + 1)) {
            op = Sig(next).text;
            value = Sig(next + 1).text;
        } else if (literal(a) && a + 1 < b && IsComparison(Sig(a + 1)) && (name = column(a + 2, next)) != nullptr &&
                   next == b) {
            op = Mirrored(Sig(a + 1).text);
            value = Sig(a).text;
        } else {
            return;
        }
        if (name->Is("PARAMETER")) {
            // Names the parameter of the outer rows; the pass holds other
            // parameters' rows too, so the term stays outside it.
            if (op == "=" && !value.empty() && value[0] == '\'') scope.filterParameter = value;
            return;
        }
        const bool path = name->Is("AG_PATH");
        if (path && op != "=") return;
        if (path) pathFixed = true;
        else if (op == "=") timeFrom = timeTo = true;
        else if (op == ">" || op == ">=") timeFrom = true;
        else if (op == "<" || op == "<=") timeTo = true;
        else return;
        scope.keyConjuncts.push_back(std::string(path ? "AG_PATH" : "TIME") + op + value);
    }

    static bool SameName(const Token& t, const std::string& name) {
        return t.kind == TokenKind::Word ? strcasecmp(t.text.c_str(), name.c_str()) == 0 : t.text == name;
    }

    static std::string Mirrored(const std::string& op) {
        if (op == "<") return ">";
        if (op == "<=") return ">=";
        if (op == ">") return "<";
        if (op == ">=") return "<=";
        return op;
    }

    // The innermost scope that holds significant position k.
    const Scope* Owner(size_t k) const {
        const Scope* best = nullptr;
        for (const Scope& scope : scopes_) {
            if (scope.select < k && k < ScopeEnd(scope) && (!best || scope.depth > best->depth ||
                                                             (scope.depth == best->depth && scope.select > best->select))) {
                best = &scope;
            }
        }
        return best;
    }

    // How many N_PARAM calls each scope's SELECT makes per row.
    std::vector<size_t> NParamCallsOfScopes() const {
        std::vector<size_t> calls(scopes_.size(), 0);
        for (size_t k = 0; k + 1 < sig_.size(); ++k) {
            if (!Sig(k).Is("N_PARAM") || !Sig(k + 1).IsSymbol('(')) continue;
            if (const Scope* scope = Owner(k)) ++calls[ScopeIndex(*scope)];
        }
        return calls;
    }

    void RewriteFunctions() {
        const std::vector<size_t> nParamCalls = NParamCallsOfScopes();
        for (size_t k = 0; k + 3 < sig_.size(); ++k) {
            const Token& name = Sig(k);
            const bool nParam = name.Is("N_PARAM"), dParam = name.Is("D_PARAM"), replicate = name.Is("REPLICATE_ID");
            if (!(nParam || dParam || replicate)) continue;
            if (!Sig(k + 1).IsSymbol('(') || Sig(k + 2).kind != TokenKind::String || !Sig(k + 3).IsSymbol(')')) {
                throw OdbcError("42000", "Syntax error: " + name.text + " takes one quoted text argument");
            }
            const Scope* scope = Owner(k);
            if (!scope || scope->table.empty()) {
                throw OdbcError("42000", name.text + " needs a FROM table in its SELECT");
            }
            const std::string& o = scope->qualifier;
            const std::string& arg = Sig(k + 2).text;
            const std::string alias = "vem_f" + std::to_string(++functionCount_);
            std::string text;
            if (nParam && target_ == SqlTarget::PostgreSql && scope->table == "AG_C_DATA" && scope->rangeOfOnePath) {
                pivotCalls_.push_back({sig_[k], ScopeIndex(*scope), PivotParameter(*scope, arg), alias, arg});
            } else if (nParam && scope->table == "AG_C_DATA" && target_ == SqlTarget::Sqlite) {
                // One lookup per call (see ServerFunctions.h): a correlated
                // sub-select per column would open and close its cursors
                // for every row, at a cost that grows with the columns.
                text = "vem_n_param(" + o + ".AG_PATH, " + o + ".PARAMETER, " + o + ".TIME, " + o + ".rowid, " + arg +
                       ", " + std::to_string(nParamCalls[ScopeIndex(*scope)]) + ")";
            } else if (nParam && scope->table == "AG_C_DATA") {
                text = RowLookup(alias, arg, o);
            } else if (nParam) {
                if (scope->table != "AG_D_DATA" && scope->table != "AG_R_DATA") {
                    throw OdbcError("42000", "N_PARAM is not defined on table " + scope->table);
                }
                const bool replicate = scope->table == "AG_R_DATA";
                if (target_ == SqlTarget::Sqlite) {
                    text = "vem_batch_n_param('" + scope->table + "', " + o + ".AG_PATH, " + o + ".PS_NAME, " +
                           (replicate ? o + ".REPLICATE" : std::string("NULL")) + ", " + arg + ")";
                } else {
                    // The value of the one row of that key; PostgreSQL fails
                    // a scalar sub-select of more rows itself (21000), and its
                    // plain sub-select is one index lookup.
                    text = "(SELECT " + alias + ".NUMBER_VALUE FROM " + scope->table + " " + alias + " WHERE " + alias +
                           ".AG_PATH=" + o + ".AG_PATH AND " + alias + ".PARAMETER=" + arg + " AND " + alias +
                           ".PS_NAME=" + o + ".PS_NAME" +
                           (replicate ? " AND " + alias + ".REPLICATE=" + o + ".REPLICATE" : std::string()) + ")";
                }
            } else if (dParam) {
                if (scope->table != "AG_C_DATA" && scope->table != "AG_D_DATA" && scope->table != "AG_R_DATA") {
                    throw OdbcError("42000", "d_param is not defined on table " + scope->table);
                }
                text = "(SELECT " + alias + ".DATE_VALUE FROM AG_D_DATA " + alias + " WHERE " + alias + ".AG_PATH=" +
                       o + ".AG_PATH AND " + alias + ".PS_NAME=" + o + ".PS_NAME AND " + alias + ".PARAMETER=" + arg + ")";
            } else {
                if (scope->table != "AG_R_DATA") throw OdbcError("42000", "replicate_id is not defined on table " + scope->table);
                text = "(CASE WHEN " + o + ".REPLICATE_KEY=" + arg + " THEN " + o + ".REPLICATE_ID END)";
            }
            for (size_t i = sig_[k]; i <= sig_[k + 3]; ++i) replaced_[i] = true;
            replacement_[sig_[k]] = text;
            k += 3;
        }
        // The pivot's text needs every parameter of its scope, the outer
        // rows' own among them: their repeats decide the pairing too.
        for (const PivotCall& call : pivotCalls_) {
            PivotParameter(scopes_[call.scope], scopes_[call.scope].filterParameter);
        }
        for (const PivotCall& call : pivotCalls_) {
            replacement_[call.token] = PivotColumn(call.scope, call.parameter, call.alias, call.argument);
        }
        BreakTimeTies();
        for (size_t i = 0; i < scopes_.size(); ++i) {
            if (!pivots_[i].empty()) after_[sig_[scopes_[i].fromItemEnd]] = PivotJoin(i);
        }
    }

    size_t ScopeIndex(const Scope& scope) const { return static_cast<size_t>(&scope - scopes_.data()); }

    // The pivot column of `arg` in the scope (numbered from 0).
    size_t PivotParameter(const Scope& scope, const std::string& arg) {
        std::vector<std::string>& parameters = pivots_[ScopeIndex(scope)];
        const auto found = std::find(parameters.begin(), parameters.end(), arg);
        const size_t at = static_cast<size_t>(found - parameters.begin());
        if (at == parameters.size()) parameters.push_back(arg);
        return at;
    }

    std::string PivotAlias(size_t scope) const { return "vem_p" + std::to_string(scope + 1); }

    std::string PivotList(size_t scope) const {
        std::string list;
        for (const std::string& parameter : pivots_[scope]) list += (list.empty() ? "" : ",") + parameter;
        return list;
    }

    // N_PARAM of a pivoted scope: its column of the pivot row. A pivot row
    // that holds more rows than values (a NULL value makes that too) asks
    // the index whether a parameter holds a time twice; only then is the
    // value looked up row by row, paired by occurrence (see RowLookup).
    std::string PivotColumn(size_t scope, size_t parameter, const std::string& alias, const std::string& arg) const {
        const std::string p = PivotAlias(scope);
        const std::string value = p + ".vem_n" + std::to_string(parameter + 1);
        const std::string heldTwice = "(SELECT count(*)<>count(DISTINCT vem_k.PARAMETER) FROM AG_C_DATA vem_k WHERE "
                                      "vem_k.AG_PATH=" + p + ".vem_path AND vem_k.TIME=" + p +
                                      ".vem_time AND vem_k.PARAMETER IN (" + PivotList(scope) + "))";
        return "(CASE WHEN " + p + ".vem_unsure AND " + heldTwice + " THEN " +
               RowLookup(alias, arg, scopes_[scope].qualifier) + " ELSE " + value + " END)";
    }

    // PostgreSQL's continuous N_PARAM, row by row. Where a parameter holds
    // several rows at one time text (the hour that repeats when a zone
    // leaves daylight saving), they pair by occurrence in stored order: the
    // k-th row of the outer row's own parameter at that text takes the k-th
    // row of `arg`, or NULL when `arg` holds fewer.
    // A parameter holding more rows than the outer one is no such pairing:
    // the key is held twice, the server's cardinality error (21000).
    std::string RowLookup(const std::string& alias, const std::string& arg, const std::string& o) const {
        const std::string ord = "vem_row";
        const auto key = [&](const std::string& x, const std::string& parameter, const std::string& row) {
            return x + ".AG_PATH=" + row + ".AG_PATH AND " + x + ".PARAMETER=" + parameter + " AND " + x + ".TIME=" +
                   row + ".TIME";
        };
        const auto count = [&](const std::string& x, const std::string& parameter, const std::string& row,
                               bool upToRow) {
            return "(SELECT count(*) FROM AG_C_DATA " + x + " WHERE " + key(x, parameter, row) +
                   (upToRow ? " AND " + x + "." + ord + "<=" + row + "." + ord : std::string()) + ")";
        };
        const std::string occurrence = count(alias + "k", o + ".PARAMETER", o, true);
        const std::string held = count(alias + "n", o + ".PARAMETER", o, false);
        const std::string y = alias + "y";
        const std::string kth = "(SELECT " + y + ".NUMBER_VALUE FROM AG_C_DATA " + y + " WHERE " + key(y, arg, o) +
                                " AND " + count(alias + "z", y + ".PARAMETER", y, true) + "=" + occurrence + ")";
        return "(SELECT CASE WHEN count(*)<=1 THEN CASE WHEN " + occurrence + "=1 THEN max(" + alias +
               ".NUMBER_VALUE) END WHEN count(*)>" + held + " THEN " + CardinalityFailure(arg) + " ELSE " + kth +
               " END FROM AG_C_DATA " + alias + " WHERE " + key(alias, arg, o) + ")";
    }

    // The schema on PostgreSQL defines vem_fail(sqlstate, message), which
    // raises the error, as the driver's function of that name does on SQLite.
    static std::string CardinalityFailure(const std::string& arg) {
        return "vem_fail('21000', " +
               QuotedLiteral("Cardinality violation: N_PARAM(" + arg + ") matches more than one row") + ")";
    }

    // Rows of continuous data that share a time text come in stored order,
    // as the server keeps them: an ORDER BY that ends on the time of the
    // scope's table gets the stored order after it, in the same direction.
    void BreakTimeTies() {
        for (const Scope& scope : scopes_) {
            if (scope.table != "AG_C_DATA" || scope.grouped) continue;
            const size_t end = ScopeEnd(scope);
            size_t order = kNone;
            for (size_t k = scope.select + 1; k + 1 < end; ++k) {
                if (depth_[k] == scope.depth && Sig(k).Is("ORDER") && Sig(k + 1).Is("BY")) order = k + 2;
            }
            if (order == kNone) continue;
            size_t last = order;  // the last term of the ORDER BY
            size_t termEnd = end;
            for (size_t k = order; k < end; ++k) {
                if (depth_[k] != scope.depth) continue;
                if (Sig(k).IsSymbol(',')) last = k + 1;
                if (Sig(k).Is("LIMIT")) {
                    termEnd = k;
                    break;
                }
            }
            size_t at = last;
            if (at + 2 < termEnd && IsName(Sig(at)) && Sig(at + 1).IsSymbol('.') &&
                SameName(Sig(at), scope.qualifier)) {
                at += 2;
            }
            if (at >= termEnd || !Sig(at).Is("TIME")) continue;
            std::string direction;
            if (at + 1 < termEnd) {
                if (at + 2 != termEnd || !(Sig(at + 1).Is("ASC") || Sig(at + 1).Is("DESC"))) continue;
                direction = " " + Sig(at + 1).text;
                ++at;
            }
            const std::string ord = target_ == SqlTarget::Sqlite ? "rowid" : "vem_row";
            after_[sig_[at]] += ", " + scope.qualifier + "." + ord + direction;
        }
    }

    // One pass over the path's rows in the time range, grouped by time,
    // with the value of each parameter, and whether the row holds more rows
    // than values; joined to the scope's rows by path and time. The server
    // reads each row of the range once, where one sub-select per parameter
    // and row would look each value up on its own.
    std::string PivotJoin(size_t scope) const {
        const std::vector<std::string>& parameters = pivots_[scope];
        std::string columns, values;
        for (size_t i = 0; i < parameters.size(); ++i) {
            const std::string value = "max(NUMBER_VALUE) FILTER (WHERE PARAMETER=" + parameters[i] + ")";
            columns += ", " + value + " AS vem_n" + std::to_string(i + 1);
            values += (i ? "+(" : "(") + value + " IS NOT NULL)::int";
        }
        std::string where = "PARAMETER IN (" + PivotList(scope) + ")";
        for (const std::string& term : scopes_[scope].keyConjuncts) where += " AND " + term;
        const std::string p = PivotAlias(scope), o = scopes_[scope].qualifier;
        return " LEFT JOIN (SELECT AG_PATH AS vem_path, TIME AS vem_time" + columns + ", count(*)>" + values +
               " AS vem_unsure FROM AG_C_DATA WHERE " + where + " GROUP BY AG_PATH, TIME) " + p + " ON " + p +
               ".vem_path=" + o + ".AG_PATH AND " + p + ".vem_time=" + o + ".TIME";
    }

    std::string Original(size_t firstSig, size_t lastSig) const {
        std::string text;
        for (size_t i = sig_[firstSig]; i <= sig_[lastSig]; ++i) text += tokens_[i].text;
        return text;
    }

    // Position of the ')' that closes the '(' at significant position k.
    size_t Closing(size_t k, size_t end) const {
        for (size_t j = k + 1; j < end; ++j) {
            if (Sig(j).IsSymbol(')') && depth_[j] == depth_[k]) return j;
        }
        return kNone;
    }

    ColumnHint HintFor(size_t a, size_t b) const {
        ColumnHint hint;
        if (a >= b) return hint;
        size_t exprEnd = b;  // exclusive
        bool aliased = false;
        if (b - a >= 2 && IsName(Sig(b - 1)) && !IsClauseWord(Sig(b - 1))) {
            const Token& before = Sig(b - 2);
            if (before.Is("AS")) {
                exprEnd = b - 2;
                aliased = true;
            } else if (before.IsSymbol(')') || (IsName(before) && !before.IsSymbol('.'))) {
                exprEnd = b - 1;
                aliased = true;
            }
        }
        if (exprEnd <= a) return hint;
        bool rewritten = false;
        for (size_t i = sig_[a]; i <= sig_[exprEnd - 1]; ++i) rewritten = rewritten || replaced_[i];
        if (rewritten && !aliased) hint.name = Original(a, exprEnd - 1);
        if (exprEnd - a < 3 || Sig(a).kind != TokenKind::Word || !Sig(a + 1).IsSymbol('(')) return hint;
        if (Closing(a + 1, exprEnd) != exprEnd - 1) return hint;  // not a single call
        const Token& f = Sig(a);
        auto set = [&hint](SQLSMALLINT type) {
            hint.hasType = true;
            hint.sqlType = type;
        };
        if (f.Is("N_PARAM") || f.Is("AVG") || f.Is("SUM") || f.Is("TOTAL")) set(SQL_DOUBLE);
        else if (f.Is("D_PARAM")) set(SQL_TYPE_TIMESTAMP);
        else if (f.Is("REPLICATE_ID")) set(SQL_VARCHAR);
        else if (f.Is("COUNT")) set(SQL_INTEGER);
        else if (f.Is("CAST")) {
            for (size_t j = exprEnd - 2; j > a + 1; --j) {
                if (Sig(j).Is("AS") && depth_[j] == depth_[a + 1] + 1) {
                    set(SqlColumnType::FromDeclared(Original(j + 1, exprEnd - 2)).sqlType);
                    break;
                }
            }
        }
        return hint;
    }

    std::vector<ColumnHint> Hints() const {
        std::vector<ColumnHint> hints;
        if (scopes_.empty() || scopes_[0].select != 0) return hints;
        const Scope& scope = scopes_[0];
        size_t a = scope.select + 1;
        const size_t end = scope.from != kNone ? scope.from : ScopeEnd(scope);
        if (a < end && (Sig(a).Is("DISTINCT") || Sig(a).Is("ALL"))) ++a;
        if (scope.topWord != kNone) a = scope.topWord + 2;
        size_t start = a;
        for (size_t k = a; k <= end; ++k) {
            if (k == end || (Sig(k).IsSymbol(',') && depth_[k] == scope.depth)) {
                hints.push_back(HintFor(start, k));
                start = k + 1;
            }
        }
        return hints;
    }

    std::string Emit() const {
        std::string out;
        std::vector<std::string> limitBefore(tokens_.size() + 1);
        std::vector<bool> dropped(tokens_.size(), false);
        for (const Scope& scope : scopes_) {
            if (scope.topWord == kNone) continue;
            dropped[sig_[scope.topWord]] = dropped[sig_[scope.topWord + 1]] = true;
            const size_t at = scope.endToken == kNone ? tokens_.size() : scope.endToken;
            limitBefore[at] += " LIMIT " + Sig(scope.topWord + 1).text;
        }
        for (size_t i = 0; i < tokens_.size(); ++i) {
            out += limitBefore[i];
            if (dropped[i]) continue;
            if (replaced_[i]) out += replacement_[i];
            else out += tokens_[i].text;
            out += after_[i];
        }
        out += limitBefore[tokens_.size()];
        return out;
    }

    std::vector<Token> tokens_;
    std::vector<size_t> sig_;    // indexes of the non-space tokens
    std::vector<int> depth_;     // parenthesis depth of each significant token
    std::vector<Scope> scopes_;
    std::vector<std::string> replacement_;
    std::vector<bool> replaced_;
    std::vector<std::string> after_;                // text that follows a token
    std::vector<std::vector<std::string>> pivots_;  // per scope: the pivoted N_PARAM arguments
    struct PivotCall {
        size_t token;
        size_t scope;
        size_t parameter;
        std::string alias;     // of its row lookup
        std::string argument;  // the parameter's quoted name
    };
    std::vector<PivotCall> pivotCalls_;
    int functionCount_ = 0;
    SqlTarget target_;
};

}  // namespace

RewrittenStatement RewriteDialect(const std::string& sql, SqlTarget target) { return Rewriter(sql, target).Run(); }

}  // namespace verdanta_emulator
