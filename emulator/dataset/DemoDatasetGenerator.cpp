/*
 * Fills an SQLite database with synthetic plant data. For each unit, batches start on a 12-hour
 * cycle that is offset 3 hours per unit. The generator writes parameter properties, one continuous
 * row per parameter and minute, discrete values per batch, and replicate measurements per batch.
 * One Generator object shares the database, the options, a fixed-seed random engine and the row
 * counts across all units. The same options therefore give the same data with the same standard
 * library. GenerateDemoDataset checks the options, creates the schema and runs the generator
 * inside one transaction.
 */
#include "DemoDatasetGenerator.h"

#include "../sqlite/SqliteDatabase.h"
#include "EmulatorSchema.h"
#include "WallClock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace verdanta_emulator {
namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kBatchCycle = 12 * 3600;   // a batch starts every 12 hours
constexpr std::int64_t kBatchLength = 10 * 3600;  // and runs for 10 of them
constexpr std::int64_t kUnitStagger = 3 * 3600;   // units start 3 hours apart
// Each batch has up to 12 samples of each replicate parameter, and each sample has 3 rows.
constexpr int kSamplesPerBatch = 12;
constexpr int kReplicatesPerSample = 3;
constexpr double kPi = 3.14159265358979323846;

// The end is set only when start plus kBatchLength falls within the data period.
struct Batch {
    std::string name;
    std::int64_t start = 0;
    std::optional<std::int64_t> end;  // empty while the batch runs
};

struct ContinuousParameter {
    std::string name;
    std::string dataType;
    std::string group;
    std::int64_t shift;  // seconds after the minute
};

// Thin binder over one prepared INSERT.
class Inserter {
public:
    // The statement is prepared once and reused for every row. Run clears the bindings after each
    // step, so any column a row does not bind is inserted as NULL.
    Inserter(sqlite3* db, const char* sql) : db_(db), stmt_(PrepareSqlite(db, sql)) {}

    Inserter& Text(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as a FormatWallClock
        // result can be bound.
        sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // An empty optional binds NULL, which is how missing numbers and running batches reach the
    // table.
    Inserter& Number(int index, std::optional<double> value) {
        if (value) {
            sqlite3_bind_double(stmt_.get(), index, *value);
        } else {
            sqlite3_bind_null(stmt_.get(), index);
        }
        return *this;
    }
    Inserter& Integer(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt_.get(), index, value);
        return *this;
    }
    Inserter& Null(int index) {
        sqlite3_bind_null(stmt_.get(), index);
        return *this;
    }
    void Run() {
        // Any result but SQLITE_DONE raises with the connection's error message, and the statement
        // is then left unreset.
        if (sqlite3_step(stmt_.get()) != SQLITE_DONE) {
            throw SqliteError(sqlite3_errmsg(db_));
        }
        sqlite3_reset(stmt_.get());
        sqlite3_clear_bindings(stmt_.get());
    }

private:
    sqlite3* db_;
    SqliteStatement stmt_;
};

// The index is zero-based, so unit 0 gets a path ending in Unit1.
std::string UnitPath(int unit) { return "Imports:\\Kovane\\Unit" + std::to_string(unit + 1); }

// The phase boundaries are given in seconds into the batch: below 1 h is Inoculation, below 6 h is
// Growth, and below 9.5 h is Production. A 10-hour batch therefore spends its last half hour in
// Harvest, and 7 h in gives Production.
std::string PhaseAt(std::int64_t withinBatch) {
    if (withinBatch < 3600) return "Inoculation";
    if (withinBatch < 6 * 3600) return "Growth";
    if (withinBatch < 9 * 3600 + 1800) return "Production";
    return "Harvest";
}

class Generator {
public:
    // dataEnd_ is the exclusive end of the sampled period. The parameter order set here
    // (Temperature, pH, probes, Phase, then the OG2 pair) fixes the index that NumericValue uses
    // for the probes.
    Generator(sqlite3* db, const DemoDatasetOptions& options, std::int64_t t0)
        : db_(db), options_(options), t0_(t0), dataEnd_(t0 + options.minutes * kMinute) {
        parameters_.push_back({"Temperature", "double", "OG1", 0});
        parameters_.push_back({"pH", "double", "OG1", 0});
        for (int p = 1; p <= options.extraProbes; ++p) {
            parameters_.push_back({"Probe " + std::to_string(p), "double", "OG1", 0});
        }
        if (options.textPhase) parameters_.push_back({"Phase", "string", "OG1", 0});
        if (options.secondGroup) {
            parameters_.push_back({"Dissolved Oxygen", "double", "OG2", 30});
            parameters_.push_back({"Agitation", "double", "OG2", 30});
        }
    }

    DemoDatasetCounts Run() {
        // Every unit is valid and shared. Two extra paths are added, one invalid and one not
        // shared.
        Inserter manifest(db_, "INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES (?, ?, ?)");
        for (int unit = 0; unit < options_.units; ++unit) {
            manifest.Text(1, UnitPath(unit)).Integer(2, 1).Integer(3, 1).Run();
        }
        manifest.Text(1, "Imports:\\Kovane\\Retired").Integer(2, 0).Integer(3, 1).Run();
        manifest.Text(1, "Imports:\\Kovane\\Private").Integer(2, 1).Integer(3, 0).Run();
        for (int unit = 0; unit < options_.units; ++unit) {
            GenerateUnit(unit);
        }
        return counts_;
    }

private:
    std::vector<Batch> BatchesOf(int unit) const {
        // Batches begin while their start is before dataEnd_. With minutes = 1440, unit 2 starts
        // at 6 h and 18 h, and the second has no end because 28 h exceeds 24 h.
        std::vector<Batch> batches;
        const std::int64_t first = t0_ + unit * kUnitStagger;
        for (std::int64_t k = 0; first + k * kBatchCycle < dataEnd_; ++k) {
            Batch batch;
            char name[48];  // room for any int and long long
            // Unit 0, k = 0 gives "U1-B0001".
            std::snprintf(name, sizeof name, "U%d-B%04lld", unit + 1, static_cast<long long>(k + 1));
            batch.name = name;
            batch.start = first + k * kBatchCycle;
            if (batch.start + kBatchLength <= dataEnd_) batch.end = batch.start + kBatchLength;
            batches.push_back(batch);
        }
        return batches;
    }

    // Index of the batch that holds minute slot t, or -1 between batches.
    static long BatchAt(const std::vector<Batch>& batches, std::int64_t t, std::int64_t first) {
        // A slot before the unit's first batch is idle, which keeps unit 2 idle for its first 6
        // hours.
        if (t < first) return -1;
        // The cycle index comes from whole 12-hour steps since the first batch.
        const std::int64_t k = (t - first) / kBatchCycle;
        if (k >= static_cast<std::int64_t>(batches.size())) return -1;
        // The last 2 hours of each cycle lie between batches. With first = 0, t = 11 h gives k =
        // 0, and 11 h ≥ 10 h returns -1.
        if (t - batches[static_cast<size_t>(k)].start >= kBatchLength) return -1;
        return static_cast<long>(k);
    }

    void GenerateUnit(int unit) {
        const std::string path = UnitPath(unit);
        const std::vector<Batch> batches = BatchesOf(unit);
        const std::int64_t first = t0_ + unit * kUnitStagger;
        // The counts accumulate over all units.
        counts_.batches += static_cast<std::int64_t>(batches.size());

        Inserter properties(db_,
            "INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP)"
            " VALUES (?, ?, ?, ?, ?)");
        // Continuous parameters are stored as type C with their offset group. Discrete (D) and
        // replicate (R) parameters get a NULL group.
        for (const ContinuousParameter& p : parameters_) {
            properties.Text(1, path).Text(2, p.name).Text(3, p.dataType).Text(4, "C").Text(5, p.group).Run();
        }
        // The discrete list also carries one "_End Timestamp" date per continuous parameter.
        for (const auto& [name, type] : DiscreteParameters()) {
            properties.Text(1, path).Text(2, name).Text(3, type).Text(4, "D").Null(5).Run();
        }
        for (const char* name : {"Viable Cell Density", "Glucose"}) {
            properties.Text(1, path).Text(2, name).Text(3, "double").Text(4, "R").Null(5).Run();
        }

        GenerateContinuous(path, batches, first);
        GenerateDiscrete(path, batches);
        GenerateReplicates(path, batches);
    }

    std::vector<std::pair<std::string, std::string>> DiscreteParameters() const {
        std::vector<std::pair<std::string, std::string>> list = {
            {"Parameter Set Date", "date"}, {"Batch Start", "date"}, {"Batch End", "date"},
            {"Operator", "string"},         {"Media Lot", "string"}, {"Seed Volume", "double"},
            {"Final Titer", "double"}};
        for (const ContinuousParameter& p : parameters_) list.emplace_back(p.name + "_End Timestamp", "date");
        return list;
    }

    void GenerateContinuous(const std::string& path, const std::vector<Batch>& batches, std::int64_t first) {
        Inserter insert(db_,
            "INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE, PS_NAME, OFFSET)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)");
        // Each unit gets its own distribution, but all units draw from the shared engine random_.
        std::normal_distribution<double> noise(0.0, 1.0);
        for (std::int64_t i = 0; i < options_.minutes; ++i) {
            // Slots lie on the minute grid from t0_. The stored time adds the parameter's shift,
            // so OG2 rows fall 30 s after the minute.
            const std::int64_t slot = t0_ + i * kMinute;
            const long batch = BatchAt(batches, slot, first);
            // within is the number of seconds since the batch start, or -1 while idle.
            const std::int64_t within = batch >= 0 ? slot - batches[static_cast<size_t>(batch)].start : -1;
            // The wave has a period of 180 minutes, so i = 45 gives sin(π/2) = 1.
            const double wave = std::sin(2.0 * kPi * static_cast<double>(i) / 180.0);
            for (size_t p = 0; p < parameters_.size(); ++p) {
                const ContinuousParameter& parameter = parameters_[p];
                insert.Text(1, path).Text(2, parameter.name).Text(3, FormatWallClock(slot + parameter.shift));
                // A string parameter stores the phase name, or "Idle" between batches, in
                // TEXT_VALUE and leaves NUMBER_VALUE NULL.
                if (parameter.dataType == "string") {
                    insert.Null(4).Text(5, batch >= 0 ? PhaseAt(within) : "Idle");
                } else {
                    // Noise is drawn for every numeric row, even where NumericValue ignores it, so
                    // the engine advances once per numeric row.
                    insert.Number(4, NumericValue(parameter.name, p, within, wave, noise(random_))).Null(5);
                }
                if (batch >= 0) {
                    // OFFSET is the same within for both groups. Only TIME carries the group's
                    // shift.
                    insert.Text(6, batches[static_cast<size_t>(batch)].name).Integer(7, within);
                } else {
                    insert.Null(6).Null(7);
                }
                insert.Run();
                // With the default options there are 5 parameters over 20160 minutes, which gives
                // 100800 rows per unit.
                ++counts_.continuousRows;
            }
        }
    }

    // progress runs from 0 to just under 1 across a batch. Names without their own formula, such
    // as the probes, get index × 10 plus the wave and noise, so Probe 1 at index 2 hovers near 20.
    static double NumericValue(const std::string& name, size_t index, std::int64_t within, double wave, double noise) {
        const bool running = within >= 0;
        const double progress = running ? static_cast<double>(within) / kBatchLength : 0.0;
        double value;
        if (name == "Temperature") value = running ? 36.8 + 0.4 * wave + 0.05 * noise : 24.5 + 0.2 * noise;
        else if (name == "pH") value = running ? 7.2 - 0.35 * progress + 0.02 * noise : 7.0;
        else if (name == "Dissolved Oxygen") value = running ? 45.0 - 15.0 * progress + 5.0 * wave + noise : 95.0;
        else if (name == "Agitation") value = running ? 120.0 + 60.0 * progress : 0.0;
        else value = static_cast<double>(index) * 10.0 + wave + 0.1 * noise;
        // Rounds to three decimals, so 36.81234 becomes 36.812.
        return std::round(value * 1000.0) / 1000.0;
    }

    // Returns the last minute slot before the batch stops, plus the group's shift. For a 10-hour
    // batch, (36000 - 1) / 60 × 60 = 35940, so the last sample is 9 h 59 min after the start, plus
    // 30 s in OG2.
    std::int64_t LastSample(const Batch& batch, std::int64_t shift) const {
        // A batch without an end stops at dataEnd_.
        const std::int64_t stop = std::min(batch.end.value_or(dataEnd_), dataEnd_);
        return batch.start + (stop - batch.start - 1) / kMinute * kMinute + shift;
    }

    void GenerateDiscrete(const std::string& path, const std::vector<Batch>& batches) {
        // Each batch gets one parameter-set row, dated at its start.
        Inserter ps(db_, "INSERT INTO AG_PS_PROPERTIES (AG_PATH, PS_NAME, PS_DATE) VALUES (?, ?, ?)");
        Inserter insert(db_,
            "INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, NUMBER_VALUE, TEXT_VALUE)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)");
        static const std::array<const char*, 4> operators = {"A. Moreau", "K. Lindqvist", "R. Okafor", "T. Ishida"};
        std::uniform_real_distribution<double> seed(1.8, 2.2), titer(2.5, 4.5);
        // serial counts the batches of this unit. The operator cycles every 4 batches, and the lot
        // number rises every 3: serials 0 to 2 give 100, and serial 3 gives 101.
        long serial = 0;
        for (const Batch& batch : batches) {
            const std::string psDate = FormatWallClock(batch.start);
            ps.Text(1, path).Text(2, batch.name).Text(3, psDate).Run();
            // Every call binds all seven columns, passing NULL where an optional is empty.
            auto add = [&](const std::string& parameter, std::optional<std::string> date, std::optional<double> number,
                           std::optional<std::string> text) {
                insert.Text(1, path).Text(2, parameter).Text(3, batch.name).Text(4, psDate);
                // The conditional expression is used only for its side effect of binding column 5.
                date ? insert.Text(5, *date) : insert.Null(5);
                insert.Number(6, number);
                // Date parameters carry their text form too, as the server keeps it.
                if (!text && date) text = date;
                text ? insert.Text(7, *text) : insert.Null(7);
                insert.Run();
                ++counts_.discreteRows;
            };
            std::optional<std::string> end;
            if (batch.end) end = FormatWallClock(*batch.end);
            add("Parameter Set Date", psDate, std::nullopt, std::nullopt);
            add("Batch Start", psDate, std::nullopt, std::nullopt);
            // For a running batch, Batch End has NULL date and text values.
            add("Batch End", end, std::nullopt, std::nullopt);
            add("Operator", std::nullopt, std::nullopt, std::string(operators[static_cast<size_t>(serial) % operators.size()]));
            char lot[32];
            std::snprintf(lot, sizeof lot, "ML-2024-%03ld", 100 + serial / 3);
            add("Media Lot", std::nullopt, std::nullopt, std::string(lot));
            // Seed volume is uniform in [1.8, 2.2) and rounded to two decimals.
            add("Seed Volume", std::nullopt, std::round(seed(random_) * 100.0) / 100.0, std::nullopt);
            // Only ended batches get a Final Titer. A running batch draws no titer value and
            // stores NULL.
            add("Final Titer", std::nullopt,
                batch.end ? std::optional<double>(std::round(titer(random_) * 100.0) / 100.0) : std::nullopt,
                std::nullopt);
            for (const ContinuousParameter& p : parameters_) {
                add(p.name + "_End Timestamp", FormatWallClock(LastSample(batch, p.shift)), std::nullopt, std::nullopt);
            }
            ++serial;
        }
    }

    void GenerateReplicates(const std::string& path, const std::vector<Batch>& batches) {
        Inserter insert(db_,
            "INSERT INTO AG_R_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, REPLICATE, REPLICATE_KEY, REPLICATE_ID,"
            " NUMBER_VALUE) VALUES (?, ?, ?, ?, ?, 'Sample', ?, ?)");
        std::normal_distribution<double> spread(0.0, 1.0);
        for (const Batch& batch : batches) {
            for (const std::string parameter : {"Viable Cell Density", "Glucose"}) {
                // The replicate number restarts for each parameter of each batch and runs from 1
                // up to 36.
                int replicate = 0;
                for (int sample = 1; sample <= kSamplesPerBatch; ++sample) {
                    // Samples fall every 45 minutes after the start, and sampling stops at the
                    // first one that would reach dataEnd_. A batch starting 2 hours before the end
                    // gets samples 1 and 2 only.
                    if (batch.start + sample * 45 * kMinute >= dataEnd_) break;
                    // Glucose drops 0.4 per sample from 6.0. Cell density grows 25% per sample
                    // from 0.5, so sample 4 is about 1.221.
                    const double base = parameter == "Glucose" ? 6.0 - 0.4 * sample : 0.5 * std::pow(1.25, sample);
                    for (int r = 0; r < kReplicatesPerSample; ++r) {
                        insert.Text(1, path).Text(2, parameter).Text(3, batch.name).Text(4, FormatWallClock(batch.start));
                        insert.Integer(5, ++replicate).Text(6, std::to_string(sample));
                        insert.Number(7, std::round((base + 0.03 * spread(random_)) * 1000.0) / 1000.0).Run();
                        ++counts_.replicateRows;
                    }
                }
            }
        }
    }

    sqlite3* db_;
    DemoDatasetOptions options_;
    std::int64_t t0_;
    std::int64_t dataEnd_;
    std::vector<ContinuousParameter> parameters_;
    // The seed is fixed, so repeated runs draw the same sequence.
    std::mt19937 random_{20240301u};
    DemoDatasetCounts counts_;
};

}  // namespace

DemoDatasetCounts GenerateDemoDataset(const std::string& databasePath, const DemoDatasetOptions& options) {
    std::int64_t t0 = 0;
    // The start time is parsed as local wall-clock text, and a parse failure raises SqliteError.
    if (!ParseWallClock(options.start, t0)) throw SqliteError("bad start time '" + options.start + "'");
    if (options.units < 1 || options.minutes < 1) throw SqliteError("units and minutes must be positive");
    SqliteHandle db = OpenSqlite(databasePath, true);
    CreateEmulatorSchema(db.get());
    // Bulk load: the file is scratch until the final COMMIT succeeds.
    ExecSqlite(db.get(), "PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; BEGIN");
    // A temporary Generator runs once and returns its row and batch counts.
    DemoDatasetCounts counts = Generator(db.get(), options, t0).Run();
    // ANALYZE runs after the commit and stores the table and index statistics the query planner
    // uses to choose among the many indexes.
    ExecSqlite(db.get(), "COMMIT; ANALYZE");
    return counts;
}

}  // namespace verdanta_emulator
