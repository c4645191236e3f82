// One action of the management server's ping reply, or one of the worker's own
// bracketing actions, as the application's handlers receive it.
#pragma once

#include <string>
#include <vector>

class PingAction
{
public:
    // The worker's own actions around pings and server actions.
    enum InternalAction : int
    {
        kBeforePing = 10000,
        kAfterPing = 10001,
        kBeforeAction = 10002,
        kAfterAction = 10003
    };

    explicit PingAction(int id) : id_(id) {}

    // An internal action: parameters 0 and 1 are both the id as decimal text.
    static PingAction Internal(int id);

    int GetActionId() const { return id_; }
    unsigned GetParamCount() const { return static_cast<unsigned>(params_.size()); }
    // Parameter 0 is the id, 1 the unique id of the action, 2 the message for
    // the user. An index at or beyond the count gives empty text.
    std::string GetParam(unsigned index) const;
    // The parameter's leading decimal number as C's atoi reads it, clamped to
    // int; 0 for no number or an index beyond the count.
    int GetParamInt(unsigned index) const;
    void AddParam(const std::string& param) { params_.push_back(param); }

private:
    int id_;
    std::vector<std::string> params_;
};
