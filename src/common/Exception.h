#pragma once

#include <memory>
#include <string>

namespace tessel {

// The adapter's own failure type. It deliberately does not derive from
// std::exception: the layers that catch it translate it explicitly, and the
// export guards catch it alongside the standard exceptions. An optional inner
// exception is shared between copies, so rethrowing a copy keeps the chain.
class Exception {
public:
    explicit Exception(std::string message);
    Exception(std::string message, const Exception& inner);
    virtual ~Exception();

    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    // A new heap copy sharing the same inner exception.
    virtual std::unique_ptr<Exception> Clone() const;

    const std::string& Message() const { return message_; }
    const Exception* Inner() const { return inner_.get(); }

    // The message, then for each inner exception a line break and its text.
    std::string FullText() const;

private:
    std::string message_;
    std::shared_ptr<const Exception> inner_;
};

}  // namespace tessel
