// Loading, start and shutdown of the engine library.
#include "ScanLibrary.h"

#include "ErrorLogging.h"
#include "HostPath.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <dlfcn.h>

#include <mutex>

namespace
{

// Binds the engine library at run time and drives its life in the process. Functions() loads the
// library once and hands out a table of entry points kept in globals under g_loadMutex. Initialize
// and Uninitialize call the engine through that table, while m_mutex and m_initialized record
// whether this object has started it. Each start that reaches the engine step ends in one balloon
// signal, and a successful one first publishes the database version parsed from versions.id.
std::mutex g_loadMutex;
QString g_libraryPath;
bool g_loaded = false;
ThreatScannerFunctions g_functions;

// T is deduced from the table field, so the raw symbol address is cast to exactly that field's
// function type. False means the library lacks the name.
template <typename T> bool Resolve(void* library, const char* name, T& function)
{
    function = reinterpret_cast<T>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace

const ThreatScannerFunctions* ScanLibrary::Functions()
{
    // Held across the whole load, so threads that arrive during the first load wait for it and
    // then share its table.
    std::lock_guard<std::mutex> lock(g_loadMutex);
    // Only success is remembered. After a failed load the next call tries again from the start.
    if (g_loaded)
        return &g_functions;
    const QString path =
        g_libraryPath.isEmpty() ? QCoreApplication::applicationDirPath() + "/libscan.so" : g_libraryPath;
    // By absolute path only: the library never comes from the search path.
    if (!QDir::isAbsolutePath(path))
        return nullptr;
    // RTLD_NOW makes unresolved functions fail here instead of in the middle of a scan; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(), L"ScanLibrary: cannot load %s: %hs",
                          path.toStdWString(), std::string(::dlerror() ? ::dlerror() : ""));
        return nullptr;
    }
    // Filled locally first, so the shared table never holds a half-resolved library. The && chain
    // stops at the first missing name.
    ThreatScannerFunctions functions;
    const bool complete = Resolve(library, "ThreatScanner_InitializeEx", functions.InitializeEx) &&
                          Resolve(library, "ThreatScanner_Uninitialize", functions.Uninitialize) &&
                          Resolve(library, "ThreatScanner_CreateInstance", functions.CreateInstance) &&
                          Resolve(library, "ThreatScanner_SetScanCallback2", functions.SetScanCallback2) &&
                          Resolve(library, "ThreatScanner_SetIntOption", functions.SetIntOption) &&
                          Resolve(library, "ThreatScanner_ScanObject", functions.ScanObject) &&
                          Resolve(library, "ThreatScanner_DestroyInstance", functions.DestroyInstance);
    if (!complete)
    {
        ::dlclose(library);
        return nullptr;
    }
    g_functions = functions;
    g_loaded = true;
    return &g_functions;
}

void ScanLibrary::SetLibraryPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_loadMutex);
    g_libraryPath = path;
    // The library loaded before stays mapped: instances may still use it.
    g_loaded = false;
    // Pointers handed out earlier refer to this same table and see nulls from here on, so callers
    // have to call Functions() again after a path change.
    g_functions = ThreatScannerFunctions();
}

QString ScanLibrary::LibraryPath()
{
    std::lock_guard<std::mutex> lock(g_loadMutex);
    return g_libraryPath;
}

ScanLibrary::ScanLibrary() = default;

ScanLibrary::~ScanLibrary()
{
    Uninitialize();
}

bool ScanLibrary::IsInitialized() const
{
    return m_initialized;
}

int ScanLibrary::EngineEvent(void*, std::uint32_t event, void* data, std::uint32_t* value)
{
    switch (event)
    {
    case TS_EVENT_QUERY_RESTART:
        if (value)
            *value = 0;
        return 0;
    case TS_EVENT_LOADING:
    case TS_EVENT_LOADED:
        return 0;
    case TS_EVENT_MESSAGE:
        if (data)
            ErrorLogging::Log(ErrorLogging::GetInstance(), L"ScanEngine: %hs",
                              QString::fromUtf8(static_cast<const char*>(data)).trimmed().toStdString());
        return 1;
    default:
        return 1;
    }
}

bool ScanLibrary::Initialize(const QString& initText, const QString& databaseFolder)
{
    if (m_initialized)
        return true;
    // Stands as the result when the library cannot be loaded, so that case ends in the same
    // balloon as an engine that is still loading.
    std::uint32_t result = TS_E_ENGINE_LOADING;
    {
        // The lock ends with this block, before any signal is emitted, so directly connected slots
        // run without this call's hold on it.
        QMutexLocker lock(&m_mutex);
        ThreatScannerConfig config{};
        config.size = sizeof config;
        config.context = this;
        config.eventCallback = &ScanLibrary::EngineEvent;
        try
        {
            if (const ThreatScannerFunctions* engine = Functions())
            {
                // Both strings are named locals because the engine receives raw pointers into
                // them, which must stay valid for the whole call.
                const std::wstring folder =
                    quor::HostPath(QDir::toNativeSeparators(databaseFolder)).toStdWString();
                const std::wstring text = initText.toStdWString();
                result = engine->InitializeEx(folder.c_str(), text.c_str(), 0, &config);
            }
        }
        catch (...)
        {
            result = TS_E_ENGINE_LOADING;
        }
        if (result == TS_OK)
            m_initialized = true;
        // Stored on every path through the block, including a library that did not load or an
        // exception.
        m_lastResult = result;
    }
    // Runs before the switch, so listeners get the version before the balloon that announces the
    // start.
    if (m_initialized)
        ReadDbVersion(databaseFolder);
    switch (result)
    {
    case TS_OK:
        emit ShowBaloon(BALOON_SCANNER_INITIALIZED);
        break;
    case TS_E_ENGINE_LOADING:
        emit ShowBaloon(BALOON_ENGINE_LOADING);
        break;
    case TS_E_FILE_OPEN:
        emit ShowBaloon(BALOON_ENGINE_FILE_OPEN);
        break;
    case TS_E_PLUGIN_SYSTEM:
        emit ShowBaloon(BALOON_PLUGIN_SYSTEM_ERROR);
        break;
    default:
        // Codes without a balloon of their own are passed on as a number.
        emit ShowBaloon2(BALOON_UNKNOWN_ERROR, static_cast<int>(result));
        break;
    }
    return m_initialized;
}

void ScanLibrary::Uninitialize()
{
    QMutexLocker lock(&m_mutex);
    if (!m_initialized)
        return;
    if (const ThreatScannerFunctions* engine = Functions())
    {
        // Up to five tries with a 200 ms pause after each failure, so a stubborn engine holds the
        // caller, and m_mutex, for about one second.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (engine->Uninitialize() == TS_OK)
                break;
            platform::Clock::instance().sleepMs(200);
        }
    }
    // Cleared even when all the tries failed, so a later Uninitialize returns at once and a later
    // Initialize starts the engine again.
    m_initialized = false;
}

DbVersion ParseDbVersion(const QString& text)
{
    // Each pattern from the start of the text; the first capture or nothing.
    auto capture = [&text](const char* pattern)
    {
        // The three fields are searched independently, so a missing or malformed one leaves the
        // others intact. For example, <id value="57" gives 57, while <id value="x7" gives an empty
        // id.
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    DbVersion version;
    version.id = capture("<id value=\"(\\d+)\"");
    version.md5 = capture("<md5 value=\"(\\w+)\"");
    // '-' last in the class: between \d and \s it would be an invalid range.
    version.time = capture("<time value=\"\\d+\">([\\d\\s:-]+)</time>");
    return version;
}

void ScanLibrary::ReadDbVersion(const QString& databaseFolder)
{
    QFile file(quor::HostPath(databaseFolder + "/versions.id"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const DbVersion version = ParseDbVersion(QString::fromUtf8(file.readAll()));
    emit AvDbVerUInfo(version.id, version.time, version.md5);
}
