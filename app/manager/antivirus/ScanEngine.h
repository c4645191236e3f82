// One engine instance as a scanning thread uses it: scans a file or a folder
// tree, follows the engine's reports object by object, decides the action for
// each, keeps the counters and reports progress, notifications and errors.
#pragma once

#include "AvTypes.h"
#include "ThreatScanner.h"

#include <QObject>
#include <QString>

#include <string>

class CThreatScannerIface;

class ScanEngine : public QObject
{
    Q_OBJECT

public:
    // Asked before every report and every file and sub-folder; false stops.
    using ContinueCallback = bool (*)(void* context);

    explicit ScanEngine(bool realTime);
    ~ScanEngine() override;

    // Sets the instance up once; 0 or the result of the failed step.
    std::uint32_t AssureScanIfaceInit();
    // Folder trees that folder scans skip (a program path).
    void SetExcludedFolder(const QString& folder);
    // Scans one program path; 0 or the engine's result. Clears *keepGoing
    // when the engine reports itself busy.
    std::uint32_t ScanPath(const std::wstring& path, ContinueCallback callback, void* context,
                           bool* keepGoing);

    const StatisticInfo& Counters() const { return m_counters; }
    // The object the engine reported last in the file being scanned, else
    // that file (a program path); empty between files. Scanning thread.
    QString ObjectInProgress() const
    {
        return QString::fromStdWString(m_objectName.empty() ? m_programPath : m_objectName);
    }

    // True when `path` is `folder` or lies below it, whatever the separators
    // and the case.
    static bool IsInFolder(const QString& path, const QString& folder);
    // Real-time engines report only the first instance error of a run; this
    // starts a new run (for tests).
    static void ResetRealTimeErrorReport();

signals:
    void AvError(AvErrorId id);
    void AvError2(AvErrorId id, int code);
    void AskUserFeedback(bool realTime, FileScanAction* action);
    void ScanProgress(bool realTime, QString object, QString status, ThreatTransition initial,
                      ThreatTransition final, StatisticInfo counters);
    void ScanNotification(bool realTime, ScanNotifType type, std::wstring object, std::wstring status,
                          bool noBalloon, bool reserved);

private:
    static void ScanProgressCallback2(const ThreatScannerReport* report, std::uint32_t* answer,
                                      void* context);
    void OnReport(const ThreatScannerReport* report, std::uint32_t* answer);

    // `hostFolder` and `hostPath`: the host's name of the same place, when the
    // caller knows it already (empty: looked up).
    std::uint32_t ScanDirectory(const QString& folder, bool* keepGoing, bool* stopped,
                                const QString& hostFolder = QString());
    std::uint32_t ScanObject(const QString& path, bool* keepGoing, const QString& hostPath = QString());
    void TrackObject(const std::wstring& name, const std::wstring& statusText);
    void CountReport(std::uint32_t status, std::uint32_t threatType);
    std::uint32_t Decide(const std::wstring& file, const std::wstring& object, std::uint32_t status);
    bool HandleRenamedObject(const std::wstring& object, std::uint32_t& answer);
    std::uint32_t DecideByStatus(const std::wstring& file, std::uint32_t status);
    std::uint32_t AskUser(const std::wstring& object, const std::wstring& statusText);
    void SetTransition(ThreatTransition transition);
    void Notify(ScanNotifType type, const std::wstring& object, const std::wstring& statusText,
                bool noBalloon);
    void EmitProgress();
    void ReportInstanceError(std::uint32_t result);
    void ReportScanError(std::uint32_t result, bool* keepGoing);
    bool HandleArchiveLimit(const QString& path, std::uint32_t result);
    void DestroyInterface();
    bool Continue();

    int m_reportCount = 0;
    std::uint32_t m_lastAnswer = 0;
    std::wstring m_objectName;
    std::wstring m_statusText;
    ThreatTransition m_initial = TT_NONE;
    ThreatTransition m_final = TT_NONE;
    bool m_progressSent = false;
    StatisticInfo m_counters;
    CThreatScannerIface* m_instance = nullptr;
    bool m_instanceReady = false;
    ContinueCallback m_continue = nullptr;
    void* m_continueContext = nullptr;
    const bool m_realTime;
    QString m_excludedFolder;
    // The object being scanned, as the program names it and as the engine
    // was given it: reports name the host path, events the program path.
    std::wstring m_programPath;
    std::wstring m_hostPath;
};

// Names of the engine's statuses and threat types in status texts.
const char* ScanStatusName(std::uint32_t status);
const char* ThreatTypeName(std::uint32_t type);
std::wstring BuildStatusText(std::uint32_t status, const wchar_t* threatName, std::uint32_t threatType);
