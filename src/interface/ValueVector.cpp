/*
 * Maps each cell's variant alternative to the type the interface reports.
 */
#include "interface/ValueVector.h"

namespace tessel {

ValueType ValueVector::TypeAt(std::size_t index) const
{
    switch (cells_[index].index()) {
    case 1: return ValueType::Float;
    case 2: return ValueType::Text;
    default: return ValueType::Empty;
    }
}

}  // namespace tessel
