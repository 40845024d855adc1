/*
 * Recovers connection names from the configuration file names in a folder, and ranks known names
 * against a typed one by a case-insensitive edit distance. The file path builder and the folder
 * scan share one prefix and one suffix, so a name written by one is found by the other. IsNearName
 * and NearestFirst both rest on NameDistance.
 */
#include "ConnectionNames.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "LogFiles.h"

namespace tessel_probe {

namespace {

const std::string kPrefix = "Verdanta_";
const std::string kSuffix = "Configuration.xml";

// ASCII only and independent of locale; every byte outside A to Z is returned unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::string ConfigurationFilePath(const std::string& name)
{
    return AdapterDataFolder() + "/" + kPrefix + name + kSuffix;
}

std::vector<std::string> ConfiguredConnections(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // The scan stops at the first error and keeps the names found so far; a folder that cannot be
    // opened gives none.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        // The strict comparison requires at least one character between prefix and suffix, so a
        // file that is only prefix plus suffix is skipped.
        if (file.size() > kPrefix.size() + kSuffix.size() && file.compare(0, kPrefix.size(), kPrefix) == 0 &&
            file.compare(file.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
            names.push_back(file.substr(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// d[i][j] holds the edits between the first i characters of a and the first j of b. For a = "ab"
// and b = "ba", replacements would cost 2, but the swap step gives d[0][0] + 1 = 1.
std::size_t NameDistance(const std::string& a, const std::string& b)
{
    // Edits of one character, and swaps of two neighbours, the commonest slip
    // of a typing hand, each count one.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

bool IsNearName(const std::string& typed, const std::string& known)
{
    // For example, typed "pmp1" against "pump1": the shorter length is 4, so one edit is allowed,
    // and inserting the u is one, so it counts as near.
    const std::size_t allowed = std::min(typed.size(), known.size()) <= 4 ? 1 : 2;
    return NameDistance(typed, known) <= allowed;
}

std::vector<std::string> NearestFirst(const std::string& typed, std::vector<std::string> names)
{
    const auto key = [&typed](const std::string& name) {
        // Tuples compare element by element, and false sorts before true, so a case-insensitive
        // match comes first; the name itself breaks ties in distance.
        return std::make_tuple(!SameIgnoringCase(typed, name), NameDistance(typed, name), name);
    };
    std::stable_sort(names.begin(), names.end(),
                     [&key](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return names;
}

}  // namespace tessel_probe
