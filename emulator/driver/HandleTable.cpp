#include "HandleTable.h"

#include <algorithm>

namespace verdanta_emulator {

HandleTable& HandleTable::Instance() {
    // Destroyed when the driver is unloaded; by then the driver manager has
    // freed every handle it allocated through it.
    static HandleTable table;
    return table;
}

// A process that ends with handles open destroys them here, while the table
// is whole: innermost kinds first, each outside the lock, because a
// connection's destructor releases its statements through Release.
HandleTable::~HandleTable() {
    for (const HandleKind kind :
         {HandleKind::Statement, HandleKind::Descriptor, HandleKind::Connection, HandleKind::Environment}) {
        for (;;) {
            std::unique_ptr<HandleObject> doomed;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const auto it = std::find_if(objects_.begin(), objects_.end(),
                                             [kind](const auto& entry) { return entry.second->Kind() == kind; });
                if (it == objects_.end()) break;
                doomed = std::move(it->second);
                objects_.erase(it);
            }
        }
    }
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
