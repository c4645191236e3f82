// The path macros: command-line splitting, the launch path and expansion.
#include "CaseName.h"
#include "Environment.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace
{

// Checks how Environment splits a command line, takes the launch path from the -l switch and
// expands macros. Values go in through Initialize or SetValue and come out through Expand, which
// takes a bare name while the values themselves refer to others as %NAME%. A name without a value
// expands to an "<undefined NAME>" marker, and IsDefined says no when such a marker turns up in
// the expansion. Definitions that lead back to themselves must still end, leaving references as
// written, and kMaxExpandedLength limits how far a text may grow.
TEST(EnvironmentSplit, FollowsTheWindowsRules)
{
    const struct
    {
        const wchar_t* line;
        std::vector<std::wstring> args;
    } cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"\"C:\\My Prog\\x.exe\" -l=\"E:\\My Folder\" -m=7",
         {L"C:\\My Prog\\x.exe", L"-l=E:\\My Folder", L"-m=7"}},
        {L"p \"a b\"c  d", {L"p", L"a bc", L"d"}},
        {L"p a\\\\\"b c\"", {L"p", L"a\\b c"}},
        {L"p a\\\"b", {L"p", L"a\"b"}},
        {L"p C:\\dir\\", {L"p", L"C:\\dir\\"}},
        {L"p \"\"", {L"p", L""}},
        {L"p \"a\"\"b\"", {L"p", L"a\"b"}},
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Environment::SplitCommandLine(c.line), c.args)
            << QString::fromWCharArray(c.line).toStdString();
}

TEST(EnvironmentSplit, SwitchesAbsorbTheFollowingPlainArguments)
{
    // Folder and x are joined to -l with single spaces until the next argument that starts with a
    // dash. -log stays alone because another switch follows at once.
    EXPECT_EQ(Environment::JoinSwitchArguments({L"prog", L"-l=E:\\My", L"Folder", L"x", L"-log", L"-m=1"}),
              (std::vector<std::wstring>{L"prog", L"-l=E:\\My Folder x", L"-log", L"-m=1"}));
}

struct LaunchCase
{
    const char* name;
    std::wstring commandLine;
    std::wstring launchPath;
};

class EnvironmentLaunch : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(EnvironmentLaunch, GivesTheLaunchPath)
{
    Environment env;
    // Initialize is what reads the switches, so it has to come before Expand.
    env.Initialize(GetParam().commandLine);
    EXPECT_EQ(env.Expand(L"TBL_DEVICE_LAUNCH_PATH"), GetParam().launchPath);
}

// The first letter comes out in upper case even without a colon after it, as b giving B shows. The
// path ends before -m=1, quoted or not.
INSTANTIATE_TEST_SUITE_P(
    Forms, EnvironmentLaunch,
    ::testing::Values(LaunchCase{"LowerCaseDrive", L"prog -l=e:\\foo", L"E:\\foo"},
                      LaunchCase{"Quoted", L"prog -l=\"E:\\My Folder\" -m=1", L"E:\\My Folder"},
                      LaunchCase{"UnquotedWithASpace", L"prog -l=E:\\My Folder -m=1", L"E:\\My Folder"},
                      LaunchCase{"LastSwitchWins", L"prog -l=a -l=b", L"B"}),
    tbmtest::CaseName());

TEST(Environment, InitializeFillsTheMacros)
{
    Environment env;
    env.Initialize(L"prog -m=3");
    // The expected path is the current folder with backslashes, since the macros hold
    // Windows-style paths on every host.
    QString exec = QDir::currentPath();
    exec.replace('/', '\\');
    EXPECT_EQ(env.Expand(L"TBL_HOST_EXEC_PATH"), exec.toStdWString());
    EXPECT_EQ(env.Expand(L"TBL_HOST_TEMP_PATH"), (exec + "\\Temp").toStdWString());
    EXPECT_TRUE(env.IsDefined(L"TBL_HOST_TEMP_PATH"));
    EXPECT_FALSE(env.IsDefined(L"TBL_DEVICE_LAUNCH_PATH"));
    EXPECT_FALSE(env.Expand(L"TBL_MODULE_NAME").empty());

    // An undefined reference inside a value is replaced by its marker and the rest of the path is
    // kept.
    EXPECT_EQ(env.Expand(L"TBL_SEC_PARAM_FILE"),
              L"<undefined TBL_DEVICE_DOCUMENT_LETTER>\\Encrypted Data\\secparams.enc");
    EXPECT_FALSE(env.IsDefined(L"TBL_SEC_PARAM_FILE"));
    // Setting the letter after Initialize still changes the file path, so references are resolved
    // when asked for, not when stored.
    env.SetValue(L"TBL_DEVICE_DOCUMENT_LETTER", L"F:");
    EXPECT_EQ(env.Expand(L"TBL_SEC_PARAM_FILE"), L"F:\\Encrypted Data\\secparams.enc");
    EXPECT_TRUE(env.IsDefined(L"TBL_SEC_PARAM_FILE"));
    EXPECT_EQ(env.GetValue(L"TBL_DEVICE_SYSTEM_PATH"), L"F:\\SYSTEM");
}

TEST(Environment, ExpansionEnds)
{
    Environment env;
    EXPECT_EQ(env.Expand(L"NOPE"), L"<undefined NOPE>");
    EXPECT_FALSE(env.IsDefined(L"NOPE"));

    // The rows cover a percent sign without a partner, a name that gives itself, a ring of three,
    // a value that grows each round, and a defined name next to a missing one.
    const struct
    {
        const wchar_t* name;
        const wchar_t* value;
    } table[] = {
        {L"LONE", L"C:\\100% sure"},     {L"SELF", L"%SELF%"},     {L"RING_A", L"%RING_B%"},
        {L"RING_B", L"%RING_C%"},        {L"RING_C", L"%RING_A%"}, {L"GROW", L"x%GROW%"},
        {L"NEST", L"%LONE%\\%MISSING%"},
    };
    for (const auto& row : table)
        env.SetValue(row.name, row.value);

    EXPECT_EQ(env.Expand(L"LONE"), L"C:\\100% sure");
    EXPECT_EQ(env.Expand(L"SELF"), L"%SELF%");
    // Only a leftover ring reference is required; which of the three remains is left open.
    const std::wstring ring = env.Expand(L"RING_A");
    EXPECT_NE(ring.find(L"%RING_"), std::wstring::npos);
    const std::wstring grown = env.Expand(L"GROW");
    EXPECT_NE(grown.find(L"%GROW%"), std::wstring::npos);
    // The percent sign that comes from LONE must not pair with the one opening %MISSING%, or "
    // sure\" would be taken for a name.
    EXPECT_EQ(env.Expand(L"NEST"), L"C:\\100% sure\\<undefined MISSING>");
    EXPECT_FALSE(env.IsDefined(L"NEST"));
    EXPECT_TRUE(env.IsDefined(L"LONE"));
}

// True when the text is made of the given references (all of one length)
// and fills the cap but for less than one more reference.
bool FillsTheCapWith(const std::wstring& text, const std::vector<std::wstring>& references)
{
    // The list must not be empty, and its first entry sets the step for all.
    const std::size_t step = references.front().size();
    // With %A% the step is 3, so the only length accepted is the largest multiple of 3 that does
    // not exceed the cap.
    if (text.size() > Environment::kMaxExpandedLength ||
        text.size() + step <= Environment::kMaxExpandedLength || text.size() % step != 0)
        return false;
    for (std::size_t at = 0; at < text.size(); at += step)
    {
        if (std::none_of(references.begin(), references.end(),
                         [&](const std::wstring& r) { return text.compare(at, step, r) == 0; }))
            return false;
    }
    return true;
}

TEST(Environment, ExpansionStopsAtTheLengthCap)
{
    // Two halves make 32000 characters and are expected to fit; a third would make 48000 and must
    // stay a reference.
    const std::wstring half(16000, L'a');
    // This starts 100 characters over the cap, so replacing %ONE% by x is allowed because it
    // shortens the text, while the ten digits of %TEN% would lengthen it.
    const std::wstring huge(Environment::kMaxExpandedLength + 100, L'b');
    std::wstring many;
    // The value is 60003 characters long with "end", yet shrinks to 3, so the number of references
    // alone must not stop the expansion.
    for (int i = 0; i < 20000; ++i)
        many += L"%E%";
    const struct
    {
        const char* what;
        std::vector<std::pair<std::wstring, std::wstring>> table;
        const wchar_t* name;
        // The whole text expected, or (when empty) the references that fill
        // the cap.
        std::wstring expected;
        std::vector<std::wstring> fill;
    } cases[] = {
        {"a macro naming itself twice", {{L"A", L"%A%%A%"}}, L"A", L"", {L"%A%"}},
        {"two macros naming each other twice",
         {{L"P", L"%Q%%Q%"}, {L"Q", L"%P%%P%"}},
         L"P",
         L"",
         {L"%P%", L"%Q%"}},
        {"a long value within the cap expands fully",
         {{L"HALF", half}, {L"TWO", L"%HALF%%HALF%"}},
         L"TWO",
         half + half,
         {}},
        {"the reference past the cap stays as written",
         {{L"HALF", half}, {L"THREE", L"%HALF%%HALF%%HALF%"}},
         L"THREE",
         half + half + L"%HALF%",
         {}},
        {"a value longer than the cap shrinks but never grows",
         {{L"ONE", L"x"}, {L"TEN", L"0123456789"}, {L"HUGE", huge + L"%ONE%%TEN%"}},
         L"HUGE",
         huge + L"x%TEN%",
         {}},
        {"many references in one value", {{L"E", L""}, {L"MANY", many + L"end"}}, L"MANY", L"end", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Environment env;
        for (const auto& row : c.table)
            env.SetValue(row.first, row.second);
        const std::wstring text = env.Expand(c.name);
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing tens of thousands of
        // characters; the size is shown instead.
        if (c.expected.empty())
            EXPECT_TRUE(FillsTheCapWith(text, c.fill)) << text.size();
        else
            EXPECT_TRUE(text == c.expected) << text.size();
    }
}

TEST(Environment, LaunchPathNamingItselfTwiceEnds)
{
    Environment env;
    // The leading percent sign has no upper case, so the 24-character reference survives
    // Initialize intact. The result holds references but no undefined marker, hence IsDefined is
    // true.
    env.Initialize(L"prog -l=%TBL_DEVICE_LAUNCH_PATH%%TBL_DEVICE_LAUNCH_PATH%");
    EXPECT_TRUE(FillsTheCapWith(env.Expand(L"TBL_DEVICE_LAUNCH_PATH"), {L"%TBL_DEVICE_LAUNCH_PATH%"}));
    EXPECT_TRUE(env.IsDefined(L"TBL_DEVICE_LAUNCH_PATH"));
}

TEST(Environment, ExpansionsOnWorkersDoNotAnswerTheGuiThreadsQuestion)
{
    Environment env;
    // Without -l the launch path stays undefined, so the worker's expansions keep meeting a
    // missing name.
    env.Initialize(L"prog");
    env.SetValue(L"TBL_DEVICE_DOCUMENT_LETTER", L"F:");
    // A worker keeps expanding a path that is not complete; the GUI thread's
    // question about a complete one must not pick up the worker's answer.
    std::atomic<bool> stop{false};
    std::thread worker(
        [&]
        {
            while (!stop)
                env.Expand(L"TBL_DEVICE_LAUNCH_PATH");
        });
    // Many rounds give the two threads a chance to overlap; a result kept in shared state would
    // show up as a wrong answer here.
    int wrong = 0;
    for (int i = 0; i < 20000; ++i)
    {
        if (!env.IsDefined(L"TBL_SEC_PARAM_FILE"))
            ++wrong;
    }
    // The flag must be set before join, or the worker would never leave its loop.
    stop = true;
    worker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(env.IsDefined(L"TBL_DEVICE_LAUNCH_PATH"));
}

} // namespace
