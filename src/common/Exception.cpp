/*
 * Carries a message and an optional shared inner exception that is cloned when wrapping. FullText
 * walks the chain, joining messages with line breaks.
 */
#include "common/Exception.h"

#include <utility>

namespace tessel {

Exception::Exception(std::string message) : message_(std::move(message)) {}

Exception::Exception(std::string message, const Exception& inner)
    : message_(std::move(message)), inner_(inner.Clone()) {}

Exception::~Exception() = default;

std::unique_ptr<Exception> Exception::Clone() const
{
    return std::make_unique<Exception>(*this);
}

std::string Exception::FullText() const
{
    std::string text = message_;
    for (const Exception* inner = inner_.get(); inner != nullptr; inner = inner->Inner()) {
        text += '\n';
        text += inner->Message();
    }
    return text;
}

}  // namespace tessel
