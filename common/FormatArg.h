// printf-style formatting of wide formats with typed arguments, by the rules
// the drive tools' texts were written for (a wide %s takes a wide string). A
// placeholder that does not fit its argument, or a missing argument, fails
// the call instead of reading garbage: translated formats are outside input.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class FormatArg
{
public:
    enum class Kind
    {
        Signed,
        Unsigned,
        Real,
        Text,
        Pointer
    };

    template <typename T, typename std::enable_if<std::is_integral<T>::value && std::is_signed<T>::value &&
                                                      !std::is_same<T, bool>::value,
                                                  int>::type = 0>
    FormatArg(T value) : kind_(Kind::Signed), signed_(value), bytes_(sizeof(T))
    {
    }
    template <typename T, typename std::enable_if<std::is_integral<T>::value && std::is_unsigned<T>::value &&
                                                      !std::is_same<T, bool>::value,
                                                  int>::type = 0>
    FormatArg(T value) : kind_(Kind::Unsigned), unsigned_(value), bytes_(sizeof(T))
    {
    }
    template <typename T, typename std::enable_if<std::is_enum<T>::value, int>::type = 0>
    FormatArg(T value) : FormatArg(static_cast<typename std::underlying_type<T>::type>(value))
    {
    }
    FormatArg(bool value) : kind_(Kind::Signed), signed_(value ? 1 : 0), bytes_(sizeof(int)) {}
    FormatArg(double value) : kind_(Kind::Real), real_(value) {}
    FormatArg(const wchar_t* text);
    FormatArg(const std::wstring& text);
    FormatArg(const char* text);
    FormatArg(const std::string& text);
    FormatArg(const QString& text);
    FormatArg(const void* pointer)
        : kind_(Kind::Pointer), unsigned_(reinterpret_cast<std::uintptr_t>(pointer))
    {
    }

    Kind kind() const { return kind_; }
    std::int64_t asSigned() const { return signed_; }
    // The value as the unsigned number of its own width (-1 as int is 0xFFFFFFFF).
    std::uint64_t asUnsigned() const;
    double asReal() const { return real_; }
    const QString& asText() const { return text_; }

private:
    Kind kind_;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    double real_ = 0;
    QString text_;
    std::size_t bytes_ = sizeof(std::uint64_t);
};

using FormatArgs = std::vector<FormatArg>;

// False (and `out` empty) when the format does not fit the arguments.
bool FormatPrintf(const QString& format, const FormatArgs& args, QString& out);
