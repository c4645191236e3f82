// The named, typed parameters of one SDK call, built by the calling Tov_
// function and borrowed by the worker. Pointers refer to the caller's memory,
// which stays valid because the caller waits for the call's end.
#pragma once

#include "sdk/ParamException.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The value's alternative is the parameter's type identity.
using SdkValue =
    std::variant<int, unsigned, unsigned*, char*, const char*, std::uint8_t*, const std::uint8_t*>;

struct SdkParam
{
    std::string name;
    SdkValue value;
};

class SdkParamList
{
public:
    SdkParamList() = default;
    SdkParamList(std::initializer_list<SdkParam> params) : params_(params) {}

    void Add(std::string name, SdkValue value) { params_.push_back({std::move(name), value}); }

    // The first parameter of that name. False, out unchanged, when there is
    // none; throws util_params::Exception when its type differs.
    template <typename T> bool Get(const char* name, T& out) const
    {
        for (const SdkParam& param : params_)
        {
            if (param.name != name)
                continue;
            if (!std::holds_alternative<T>(param.value))
                throw util_params::Exception("parameter type mismatch");
            out = std::get<T>(param.value);
            return true;
        }
        return false;
    }

private:
    std::vector<SdkParam> params_;
};
