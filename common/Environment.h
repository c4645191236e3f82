// The table of path macros (TBL_...). Values may refer to other macros as
// %NAME%; names are expanded on every request, so a macro set late takes
// effect in every path built from it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class Environment
{
public:
    // The longest text an expansion grows to, the longest path the host's
    // file functions take: a reference that would carry it further stays as
    // it is written.
    static constexpr std::size_t kMaxExpandedLength = 32767;

    Environment() = default;

    // Sets the macros from the process's command line and the system.
    void Initialize();
    // The same from a given command line (Windows quoting rules).
    void Initialize(const std::wstring& commandLine);

    std::wstring Expand(const std::wstring& name) const;
    std::wstring GetValue(const std::wstring& name) const { return Expand(name); }
    // True when the name and every name met while expanding it are defined.
    bool IsDefined(const std::wstring& name) const;
    void SetValue(const std::wstring& name, const std::wstring& value);

    // Splits a command line into arguments as the Windows shell does, quotes removed.
    static std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);
    // An argument beginning with '-' absorbs the following ones that do not,
    // each after one space: rejoins an unquoted path with spaces.
    static std::vector<std::wstring> JoinSwitchArguments(const std::vector<std::wstring>& arguments);
    // The process's arguments as one command line, quoted so that
    // SplitCommandLine gives them back.
    static std::wstring ProcessCommandLine();

private:
    // Workers expand while the GUI thread asks IsDefined: each expansion keeps
    // its all-defined answer to itself instead of in a shared member, so one
    // thread's undefined name never answers another thread's question.
    std::wstring Expand(const std::wstring& name, bool& allDefined) const;
    // One pass: every %NAME% in the text replaced once.
    std::wstring ExpandReferences(const std::wstring& text, bool& allDefined) const;

    std::map<std::wstring, std::wstring> table_;
};
