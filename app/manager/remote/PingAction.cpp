// Parameters of a server action.
#include "PingAction.h"

#include <cctype>
#include <climits>

// Builds the worker's own actions and reads an action's parameters by position, as text or as a
// number, with empty text or 0 for a position past the end.
PingAction PingAction::Internal(int id)
{
    PingAction action(id);
    action.AddParam(std::to_string(id));
    action.AddParam(std::to_string(id));
    return action;
}

std::string PingAction::GetParam(unsigned index) const
{
    return index < params_.size() ? params_[index] : std::string();
}

int PingAction::GetParamInt(unsigned index) const
{
    if (index >= params_.size())
        return 0;
    // atoi's reading without its undefined overflow: the text comes from the server.
    const std::string& text = params_[index];
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Reading goes up to 2147483648, one past INT_MAX, so that "-2147483648" still comes out
        // exact. A larger number ends the loop long before value could overflow and is clamped
        // below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
