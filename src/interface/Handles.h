#pragma once

#include <memory>
#include <string>

#include "interface/HandleTable.h"
#include "common/ValueVector.h"
#include "tessel2.h"

// Typed access to the handle table for the exports. A found object stays
// alive while the returned pointer is held.
namespace tessel {

inline std::shared_ptr<std::string> FindString(tessel2_string handle)
{
    return HandleTable::Instance().Find<std::string>(HandleKind::String, handle);
}

inline std::shared_ptr<ValueVector> FindVector(tessel2_vector handle)
{
    return HandleTable::Instance().Find<ValueVector>(HandleKind::Vector, handle);
}

// Hands a new string to the host; throws on lack of memory or handles.
inline tessel2_string HandOutString(std::string text)
{
    return HandleTable::Instance().AddOwned(HandleKind::String, std::make_shared<std::string>(std::move(text)));
}

// Hands a vector to the host; throws on lack of memory or handles.
inline tessel2_vector HandOutVector(ValueVector vector)
{
    return HandleTable::Instance().AddOwned(HandleKind::Vector, std::make_shared<ValueVector>(std::move(vector)));
}

inline tessel2_vector HandOutVector(std::unique_ptr<ValueVector> vector)
{
    return HandleTable::Instance().AddOwned(HandleKind::Vector, std::shared_ptr<ValueVector>(std::move(vector)));
}

}  // namespace tessel
