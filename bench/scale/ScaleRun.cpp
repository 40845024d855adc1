/*
 * Records the statements that one traced adapter call sends, once per key, and serves every later
 * request for that key from the cache.
 */
#include "ScaleRun.h"

namespace scale_bench {

const std::vector<std::string>& ScaleRun::Trace(const std::string& key, const std::string& source,
                                                const std::function<void(const std::string& tracedName)>& record)
{
    const auto found = traces_.find(key);
    if (found != traces_.end()) {
        return found->second;
    }
    const std::string traced = source + "Trace";
    site_.TakeTrace(source);  // drop what an earlier recording left
    record(traced);
    return traces_[key] = site_.TakeTrace(source);
}

}  // namespace scale_bench
