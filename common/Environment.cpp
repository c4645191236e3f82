// The path macros: filling from the command line and %NAME% expansion.
#include "Environment.h"

#include "ErrorLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <algorithm>
#include <set>

namespace
{
// Keeps named path macros in one table and resolves them on request, replacing references pass by
// pass until the text settles. Initialize rebuilds the process's command line, splits it, rejoins
// switch values that contain blanks, takes the launch path from the result and then writes the
// fixed entries. Those are stored unresolved, so the order in which macros are set does not
// matter, only that they are set before being expanded. Nothing locks the table: filling it must
// not overlap with expansion on another thread.
const wchar_t* const kLaunchPath = L"TBL_DEVICE_LAUNCH_PATH";
const int kMaxPasses = 32;

// The marker adds no percent sign, so later passes leave it as it is.
std::wstring undefinedText(const std::wstring& name)
{
    return L"<undefined " + name + L">";
}
} // namespace

std::wstring Environment::Expand(const std::wstring& name) const
{
    bool allDefined = true;
    return Expand(name, allDefined);
}

// Takes the bare name, without percent signs. TBL_SEC_PARAM_FILE becomes
// %TBL_DEVICE_DOCUMENT_LETTER%\Encrypted Data\secparams.enc after the first pass; with the letter
// set to "E:", the second gives E:\Encrypted Data\secparams.enc and the loop ends.
std::wstring Environment::Expand(const std::wstring& name, bool& allDefined) const
{
    allDefined = true;
    auto found = table_.find(name);
    if (found == table_.end())
    {
        allDefined = false;
        return undefinedText(name);
    }

    std::wstring work = found->second;
    std::wstring output;
    // Macros that refer to each other in a ring never settle: a pass that
    // repeats an earlier text can lead nowhere new, and a ring that grows the
    // text on every pass is cut after far more passes than any real nesting
    // needs. A macro that names itself twice doubles on every pass; the
    // length cap stops it long before memory or time run out. Either way the
    // unresolved references stay visible.
    std::set<std::wstring> seen{work};
    for (int pass = 0;; ++pass)
    {
        output = ExpandReferences(work, allDefined);
        // An unchanged text can still hold percent signs: an unpaired one, a macro whose value is
        // its own reference, or a reference kept because of the length cap.
        if (output.find(L'%') == std::wstring::npos || output == work)
            break;
        // With A = "%B%" and B = "%A%", expanding A goes from "%B%" to "%A%" and back to "%B%",
        // which is already in the set, so the second pass is the last.
        if (pass + 1 >= kMaxPasses || !seen.insert(output).second)
            break;
        work = output;
    }
    return output;
}

// Inserted text is not scanned again in the same pass; that is left to the next one. The flag is
// only ever lowered here, so a name missing in an early pass still counts at the end.
std::wstring Environment::ExpandReferences(const std::wstring& text, bool& allDefined) const
{
    std::wstring output;
    std::size_t pos = 0;
    for (;;)
    {
        const std::size_t open = text.find(L'%', pos);
        if (open == std::wstring::npos)
            break;
        const std::size_t close = text.find(L'%', open + 1);
        if (close == std::wstring::npos)
            break;
        output.append(text, pos, open - pos);
        // An empty pair, "%%", is a lookup of the empty name, not an escaped percent sign.
        const std::wstring inner = text.substr(open + 1, close - open - 1);
        const auto it = table_.find(inner);
        std::wstring undefined;
        if (it == table_.end())
        {
            allDefined = false;
            undefined = undefinedText(inner);
        }
        const std::wstring& replacement = it != table_.end() ? it->second : undefined;
        // Counting the text still to come keeps the whole pass within the
        // cap, or within the text's own length when that was longer already.
        const std::size_t rest = text.size() - close - 1;
        // With 29990 characters written, none to come and a replacement of 3000, the sum 32990
        // exceeds 32767, so the reference is copied with both its percent signs.
        if (output.size() + replacement.size() + rest <= std::max(kMaxExpandedLength, text.size()))
            output += replacement;
        else
            output.append(text, open, close - open + 1);
        pos = close + 1;
    }
    // Also carries over an unpaired percent sign and what follows it.
    output.append(text, pos, std::wstring::npos);
    return output;
}

// Runs the full expansion and keeps only the flag: TBL_DEVICE_SYSTEM_PATH is in the table after
// Initialize, yet counts as undefined until TBL_DEVICE_DOCUMENT_LETTER is set.
bool Environment::IsDefined(const std::wstring& name) const
{
    bool allDefined = true;
    Expand(name, allDefined);
    return allDefined;
}

void Environment::SetValue(const std::wstring& name, const std::wstring& value)
{
    // Replaces an earlier value. References inside the new one are not checked until it is
    // expanded.
    table_[name] = value;
}

std::vector<std::wstring> Environment::SplitCommandLine(const std::wstring& commandLine)
{
    std::vector<std::wstring> arguments;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();

    // The program name: up to the next blank, or inside quotes; no escapes.
    if (n == 0)
        return arguments;
    {
        std::wstring program;
        if (commandLine[0] == L'"')
        {
            i = 1;
            while (i < n && commandLine[i] != L'"')
                program += commandLine[i++];
            if (i < n)
                ++i;
        }
        else
        {
            while (i < n && commandLine[i] != L' ' && commandLine[i] != L'\t')
                program += commandLine[i++];
        }
        // Added even when empty, so for a non-empty line element 0 is the program name and not a
        // switch.
        arguments.push_back(program);
    }

    for (;;)
    {
        while (i < n && (commandLine[i] == L' ' || commandLine[i] == L'\t'))
            ++i;
        if (i >= n)
            break;
        std::wstring argument;
        bool inQuotes = false;
        while (i < n)
        {
            const wchar_t c = commandLine[i];
            if ((c == L' ' || c == L'\t') && !inQuotes)
                break;
            if (c == L'\\')
            {
                std::size_t slashes = 0;
                while (i < n && commandLine[i] == L'\\')
                {
                    ++slashes;
                    ++i;
                }
                // Backslashes matter only in front of a quote, so C:\dir passes through unchanged.
                // After an even run the quote is left unread, and the next turn of the loop
                // toggles on it.
                if (i < n && commandLine[i] == L'"')
                {
                    // 2n backslashes + quote: n backslashes, the quote toggles;
                    // 2n+1: n backslashes and a literal quote.
                    argument.append(slashes / 2, L'\\');
                    if (slashes % 2 == 1)
                    {
                        argument += L'"';
                        ++i;
                    }
                }
                else
                    argument.append(slashes, L'\\');
                continue;
            }
            if (c == L'"')
            {
                // A doubled quote inside quotes is a literal quote.
                if (inQuotes && i + 1 < n && commandLine[i + 1] == L'"')
                {
                    argument += L'"';
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            argument += c;
            ++i;
        }
        // Reached for "" as well, which gives an empty argument. A quote left open runs to the end
        // of the line.
        arguments.push_back(argument);
    }
    return arguments;
}

std::vector<std::wstring> Environment::JoinSwitchArguments(const std::vector<std::wstring>& arguments)
{
    std::vector<std::wstring> joined;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        std::wstring argument = arguments[i];
        if (!argument.empty() && argument[0] == L'-')
        {
            // Advancing the outer index keeps absorbed pieces from being added again: "-l=C:\My"
            // and "Files" become the single "-l=C:\My Files".
            while (i + 1 < arguments.size() && (arguments[i + 1].empty() || arguments[i + 1][0] != L'-'))
                argument += L' ' + arguments[++i];
        }
        joined.push_back(argument);
    }
    return joined;
}

std::wstring Environment::ProcessCommandLine()
{
    const QStringList arguments = QCoreApplication::arguments();
    std::wstring commandLine;
    for (int a = 0; a < arguments.size(); ++a)
    {
        const std::wstring argument = arguments[a].toStdWString();
        if (a > 0)
            commandLine += L' ';
        // An empty argument would vanish without quotes. Backslashes alone need none, since the
        // splitter changes them only before a quote.
        const bool needsQuotes = argument.empty() || argument.find_first_of(L" \t\"") != std::wstring::npos;
        if (!needsQuotes)
        {
            commandLine += argument;
            continue;
        }
        if (a == 0)
        {
            // The program name takes no escapes.
            commandLine += L'"' + argument + L'"';
            continue;
        }
        commandLine += L'"';
        // Backslashes are held back until the next character shows whether they need doubling. One
        // backslash and a quote are written as three backslashes and a quote, which split back
        // into the original pair.
        std::size_t slashes = 0;
        for (wchar_t c : argument)
        {
            if (c == L'\\')
            {
                ++slashes;
                continue;
            }
            if (c == L'"')
            {
                commandLine.append(slashes * 2 + 1, L'\\');
                commandLine += L'"';
            }
            else
            {
                commandLine.append(slashes, L'\\');
                commandLine += c;
            }
            slashes = 0;
        }
        commandLine.append(slashes * 2, L'\\');
        commandLine += L'"';
    }
    return commandLine;
}

void Environment::Initialize()
{
    Initialize(ProcessCommandLine());
}

void Environment::Initialize(const std::wstring& commandLine)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"Environment.Initialize - command line is: %ws",
                      commandLine);

    for (const std::wstring& argument : JoinSwitchArguments(SplitCommandLine(commandLine)))
    {
        const auto at = argument.find(L"-l=");
        if (at == std::wstring::npos)
            continue;
        std::wstring path = argument;
        path.erase(at, 3);
        // The splitter has already removed plain quotes; one found here was escaped or doubled on
        // the command line.
        if (!path.empty() && path.front() == L'"')
            path.erase(0, 1);
        if (!path.empty() && path.back() == L'"')
            path.pop_back();
        // An empty path has no first character to change. Otherwise e:\Apps becomes E:\Apps, so
        // the drive letter has one form.
        if (!path.empty())
            path[0] = QString(QChar(path[0])).toUpper().at(0).unicode();
        // When several arguments carry the switch, the last one wins.
        table_[kLaunchPath] = path;
    }

    // The letter macro is not set in this method; until SetValue supplies it, these paths expand
    // with the undefined marker.
    table_[L"TBL_DEVICE_DOCUMENT_PATH"] = L"%TBL_DEVICE_DOCUMENT_LETTER%\\Encrypted Data";
    table_[L"TBL_DEVICE_APP_SETTINGS_PATH"] = L"%TBL_DEVICE_DOCUMENT_LETTER%\\TovarelBastynManager Settings";

    // This is the working directory at the time of the call, not the program's folder. Qt returns
    // forward slashes, while the other values are built with backslashes.
    QString current = QDir::currentPath();
    current.replace(QLatin1Char('/'), QLatin1Char('\\'));
    table_[L"TBL_HOST_EXEC_PATH"] = current.toStdWString();

    QString module = QCoreApplication::applicationFilePath();
    module.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (module.isEmpty())
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"Environment.Initialize - FAILED to get module file name");
    else
    {
        // Without a separator the index is -1, so the name starts at 0 and is the whole text.
        const int slash = module.lastIndexOf(QLatin1Char('\\'));
        table_[L"TBL_MODULE_NAME"] = module.mid(slash + 1).toStdWString();
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"Environment.Initialize - host exec path is: %s, module name is: %s",
                          module.left(slash < 0 ? 0 : slash), module.mid(slash + 1));
    }

    // Running Initialize again overwrites these entries, so a different value has to be set after
    // it.
    table_[L"TBL_HOST_TEMP_PATH"] = L"%TBL_HOST_EXEC_PATH%\\Temp";
    table_[L"TBL_SEC_PARAM_FILE"] = L"%TBL_DEVICE_DOCUMENT_PATH%\\secparams.enc";
    table_[L"TBL_DEVICE_SYSTEM_PATH"] = L"%TBL_DEVICE_DOCUMENT_LETTER%\\SYSTEM";
}
