// An owned, NUL-terminated wide copy of a toolkit string, valid as long as the holder.
#pragma once

#include <QString>

#include <vector>

class QStrToWChar
{
public:
    explicit QStrToWChar(const QString& text);

    const wchar_t* str() const { return data_.data(); }
    operator const wchar_t*() const { return data_.data(); }

private:
    std::vector<wchar_t> data_;
};
