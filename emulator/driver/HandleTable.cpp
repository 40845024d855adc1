#include "HandleTable.h"

namespace verdanta_emulator {

HandleTable& HandleTable::Instance() {
    // Destroyed when the driver is unloaded; by then the driver manager has
    // freed every handle it allocated through it.
    static HandleTable table;
    return table;
}

void HandleTable::Release(void* handle) {
    std::unique_ptr<HandleObject> doomed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = objects_.find(handle);
        if (it == objects_.end()) return;
        doomed = std::move(it->second);
        objects_.erase(it);
    }
}

}  // namespace verdanta_emulator
