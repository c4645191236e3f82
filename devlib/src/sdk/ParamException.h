// The exception a worker request raises when one of its parameters has
// another type than the request expects.
#pragma once

#include <stdexcept>
#include <string>

namespace util_params
{

class Exception : public std::exception
{
public:
    explicit Exception(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

} // namespace util_params
