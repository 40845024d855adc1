#pragma once

#include <string>

#include "database/SqlLiteral.h"
#include "model/Node.h"
#include "model/OffsetGroup.h"
#include "model/Tag.h"
#include "model/TagEntry.h"

namespace tessel {

// The group's AG path, ready for the quotes of an SQL literal.
inline std::string PathOf(const OffsetGroup& group)
{
    return EscapeSqlLiteral(group.OwnerNode().Name());
}

// The entry's tag name, ready for the quotes of an SQL literal.
inline std::string NameOf(const TagEntry& entry)
{
    return EscapeSqlLiteral(entry.tag->Name());
}

}  // namespace tessel
