// Wide copy of a toolkit string.
#include "QStrToWChar.h"

QStrToWChar::QStrToWChar(const QString& text) : data_(static_cast<std::size_t>(text.size()) * 2 + 1, L'\0')
{
    const int n = text.toWCharArray(data_.data());
    data_.resize(static_cast<std::size_t>(n) + 1);
    data_[n] = L'\0';
}
