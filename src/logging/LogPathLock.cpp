#include "logging/LogPathLock.h"

#include <map>

#include "platform/FileSystem.h"

namespace tessel {

namespace {

// The locks in use, by path identity. Its own mutex is held only to look up,
// add or drop an entry, never while a log lock is taken, so the log locks
// stay innermost.
struct LockRegistry {
    struct Entry;

    std::mutex mutex;
    std::map<std::string, std::weak_ptr<Entry>> entries;
};

struct LockRegistry::Entry {
    Entry(std::shared_ptr<LockRegistry> owner, std::string identity)
        : registry(std::move(owner)), key(std::move(identity))
    {
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    ~Entry()
    {
        // A writer may have made a new lock for the path since this one's
        // last holder let go; that entry stays.
        std::lock_guard<std::mutex> guard(registry->mutex);
        const auto found = registry->entries.find(key);
        if (found != registry->entries.end() && found->second.expired()) {
            registry->entries.erase(found);
        }
    }

    LogPathShare share;
    // Keeps the registry alive until its last lock is gone, whatever the
    // order in which static objects are destroyed.
    std::shared_ptr<LockRegistry> registry;
    std::string key;
};

std::shared_ptr<LockRegistry> Registry()
{
    static const std::shared_ptr<LockRegistry> registry = std::make_shared<LockRegistry>();
    return registry;
}

}  // namespace

std::shared_ptr<LogPathShare> LogPathShared(const std::string& path)
{
    std::string identity = platform::PathIdentity(path);
    const std::shared_ptr<LockRegistry> registry = Registry();
    std::lock_guard<std::mutex> guard(registry->mutex);
    std::weak_ptr<LockRegistry::Entry>& slot = registry->entries[identity];
    std::shared_ptr<LockRegistry::Entry> entry = slot.lock();
    if (!entry) {
        entry = std::make_shared<LockRegistry::Entry>(registry, std::move(identity));
        slot = entry;
    }
    return std::shared_ptr<LogPathShare>(entry, &entry->share);
}

std::shared_ptr<std::mutex> LogPathLock(const std::string& path)
{
    const std::shared_ptr<LogPathShare> share = LogPathShared(path);
    return std::shared_ptr<std::mutex>(share, &share->lock);
}

std::size_t LogPathLocksInUse()
{
    const std::shared_ptr<LockRegistry> registry = Registry();
    std::lock_guard<std::mutex> guard(registry->mutex);
    return registry->entries.size();
}

}  // namespace tessel
