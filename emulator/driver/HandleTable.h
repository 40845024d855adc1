// Owner of every live handle object. ODBC hands out raw pointers; this table
// owns what they point to, so a handle is freed exactly once and a stale or
// foreign handle is recognised (looked up, never dereferenced) and answered
// with SQL_INVALID_HANDLE.
#pragma once

#include "HandleObject.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace verdanta_emulator {

class HandleTable {
public:
    static HandleTable& Instance();

    template <class T>
    T* Adopt(std::unique_ptr<T> object) {
        T* raw = object.get();
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.emplace(static_cast<void*>(raw), std::move(object));
        return raw;
    }

    // The live object of the given kind, or nullptr.
    template <class T>
    T* Find(void* handle, HandleKind kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = objects_.find(handle);
        if (it == objects_.end() || it->second->Kind() != kind) return nullptr;
        return static_cast<T*>(it->second.get());
    }

    // Destroys the object outside the lock (its destructor may free others).
    void Release(void* handle);

    ~HandleTable();

private:
    HandleTable() = default;
    std::mutex mutex_;
    std::unordered_map<void*, std::unique_ptr<HandleObject>> objects_;
};

}  // namespace verdanta_emulator
