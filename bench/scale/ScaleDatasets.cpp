#include "ScaleDatasets.h"

#include <chrono>
#include <filesystem>

#include "dataset/DatasetLoader.h"

namespace scale_bench {

// Both paths are pasted between single quotes into the SQL, so they must not contain a quote
// character.
const char* const kWidePath = "Werk Süd/Breitband Ä1";
const char* const kLongPath = "Werk Süd/Langzeit Ö2";

namespace {

std::string Count(std::int64_t last) { return std::to_string(last); }

// The first sample's Unix second, added to a per-row offset inside datetime(..., 'unixepoch',
// 'localtime').
std::string Start() { return std::to_string(kDataStart); }

// Rows below `last`, as the recursive row generator `name`(column).
std::string Sequence(const std::string& name, const std::string& column, std::int64_t count)
{
    // For count 3 this gives n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2), that is
    // the rows 0, 1 and 2.
    return name + "(" + column + ") AS (SELECT 0 UNION ALL SELECT " + column + " + 1 FROM " + name + " WHERE " +
           column + " < " + Count(count - 1) + ")";
}

GeneratedDatabase Generate(const std::string& file, const std::string& sql, std::int64_t rows)
{
    // Removing the file first means the load always starts from an empty database; the timing
    // starts after the removal, so it covers only the load.
    std::filesystem::remove(file);
    const auto started = std::chrono::steady_clock::now();
    // A large page cache keeps the index pages of one big insert in memory.
    verdanta_emulator::LoadDatasetText(file, "PRAGMA cache_size=-262144;\n" + sql);
    GeneratedDatabase database;
    database.path = file;
    database.rows = rows;
    database.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    database.bytes = static_cast<double>(std::filesystem::file_size(file));
    return database;
}

}  // namespace

GeneratedDatabase GenerateSite(const std::string& file, int paths)
{
    // For i = 41 this yields 'Werk Süd/Linie 01/Einheit 00041': the line number is i modulo 40, so
    // every 40th path shares a line.
    const std::string path = "printf('Werk Süd/Linie %02d/Einheit %05d', i % 40, i)";
    std::string sql = "WITH RECURSIVE " + Sequence("n", "i", paths) +
                      " INSERT INTO AG_MANIFEST (AG_PATH) SELECT " + path + " FROM n;\n";
    // Tags 0-11 in offset group "Schnell", 12-23 in "Langsam", 24-29
    // discrete, 30-32 replicate; path-major, as a catalogue grows.
    sql += "WITH RECURSIVE " + Sequence("n", "i", paths) + ", " + Sequence("p", "j", kTagsPerPath) +
           " INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP)"
           " SELECT " + path + ","
           " CASE WHEN j < 24 THEN printf('Temperatur %02d', j) WHEN j < 30 THEN printf('Chargenmenge %d', j - 24)"
           " ELSE printf('Probe Größe %d', j - 30) END,"
           " 'double',"
           " CASE WHEN j < 24 THEN 'C' WHEN j < 30 THEN 'D' ELSE 'R' END,"
           " CASE WHEN j < 12 THEN 'Schnell' WHEN j < 24 THEN 'Langsam' ELSE NULL END"
           " FROM n CROSS JOIN p;\n";
    // One manifest row plus kTagsPerPath catalogue rows per path: 1250 paths make 1250 * 34 =
    // 42500 rows.
    return Generate(file, sql, static_cast<std::int64_t>(paths) * (1 + kTagsPerPath));
}

GeneratedDatabase GenerateWide(const std::string& file, int tags)
{
    const std::string wide = std::string("'") + kWidePath + "'";
    const std::string name = "printf('Messwert %04d', j)";
    std::string sql = "INSERT INTO AG_MANIFEST (AG_PATH) VALUES (" + wide + ");\n";
    sql += "WITH RECURSIVE " + Sequence("p", "j", tags) +
           " INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP)"
           " SELECT " + wide + ", " + name + ", 'double', 'C', 'G1' FROM p;\n";
    sql += "WITH RECURSIVE " + Sequence("p", "j", tags) + ", " + Sequence("m", "k", kWideMinutes) +
           " INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, PS_NAME, OFFSET)"
           " SELECT " + wide + ", " + name + ", datetime(" + Start() + " + 60 * k, 'unixepoch', 'localtime'),"
           " k + j / 10000.0, 'B' || (k / 60), 60 * (k % 60) FROM p CROSS JOIN m;\n";
    sql += "INSERT INTO AG_PS_PROPERTIES (AG_PATH, PS_NAME, PS_DATE) VALUES"
           " (" + wide + ", 'B0', datetime(" + Start() + ", 'unixepoch', 'localtime')),"
           " (" + wide + ", 'B1', datetime(" + Start() + " + 3600, 'unixepoch', 'localtime'));\n";
    // Each batch ends at its last sample.
    sql += "WITH RECURSIVE " + Sequence("p", "j", tags) + ", " + Sequence("b", "k", 2) +
           " INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE)"
           " SELECT " + wide + ", " + name + " || '_End Timestamp', 'B' || k,"
           " datetime(" + Start() + " + 3600 * k, 'unixepoch', 'localtime'),"
           " datetime(" + Start() + " + 3600 * k + 3540, 'unixepoch', 'localtime') FROM p CROSS JOIN b;\n";
    // Manifest, catalogue, samples, two batch rows and two end stamps per tag: 500 tags give 1 +
    // 500 + 60000 + 2 + 1000 = 61503 rows.
    const std::int64_t rows = 1 + tags + static_cast<std::int64_t>(tags) * kWideMinutes + 2 + 2 * tags;
    return Generate(file, sql, rows);
}

GeneratedDatabase GenerateLong(const std::string& file, int days)
{
    const std::string path = std::string("'") + kLongPath + "'";
    // Computed in 64 bits, so a month is 2592000 seconds and 51840000 sample rows without
    // overflow.
    const std::int64_t seconds = static_cast<std::int64_t>(days) * 86400;
    std::string sql = "INSERT INTO AG_MANIFEST (AG_PATH) VALUES (" + path + ");\n";
    sql += "WITH RECURSIVE " + Sequence("p", "j", kLongTags) +
           " INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP)"
           " SELECT " + path + ", printf('Druck %02d', j), 'double', 'C', 'G1' FROM p;\n";
    // Parameter-major, so both indexes grow at their ends.
    sql += "WITH RECURSIVE " + Sequence("p", "j", kLongTags) + ", " + Sequence("s", "i", seconds) +
           " INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE)"
           " SELECT " + path + ", printf('Druck %02d', j), datetime(" + Start() +
           " + i, 'unixepoch', 'localtime'), (i % 86400) + j / 100.0 FROM p CROSS JOIN s;\n";
    // One day gives 1 + 20 + 86400 * 20 = 1728021 rows.
    return Generate(file, sql, 1 + kLongTags + seconds * kLongTags);
}

}  // namespace scale_bench
