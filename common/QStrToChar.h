// An owned, NUL-terminated narrow copy of a toolkit string (Latin-1), valid as
// long as the holder.
#pragma once

#include <QString>

#include <vector>

class QStrToChar
{
public:
    explicit QStrToChar(const QString& text);

    const char* str() const { return data_.data(); }
    operator const char*() const { return data_.data(); }

private:
    std::vector<char> data_;
};
