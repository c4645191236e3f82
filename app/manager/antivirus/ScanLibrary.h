// The engine library of the process: loaded from the program's folder on
// first use, started once on a database folder, shut down at the end; the
// balloon for the start's result and the database version it reads.
#pragma once

#include "AvTypes.h"
#include "ThreatScanner.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

// The functions of the loaded engine library.
struct ThreatScannerFunctions
{
    ThreatScanner_InitializeEx_t InitializeEx = nullptr;
    ThreatScanner_Uninitialize_t Uninitialize = nullptr;
    ThreatScanner_CreateInstance_t CreateInstance = nullptr;
    ThreatScanner_SetScanCallback2_t SetScanCallback2 = nullptr;
    ThreatScanner_SetIntOption_t SetIntOption = nullptr;
    ThreatScanner_ScanObject_t ScanObject = nullptr;
    ThreatScanner_DestroyInstance_t DestroyInstance = nullptr;
};

class ScanLibrary : public QObject
{
    Q_OBJECT

public:
    ScanLibrary();
    ~ScanLibrary() override;

    // True once the engine runs on `databaseFolder` (a program path); a second
    // call after success does nothing.
    bool Initialize(const QString& initText, const QString& databaseFolder);
    void Uninitialize();
    // Emits AvDbVerUInfo from the folder's versions.id, nothing when unreadable.
    void ReadDbVersion(const QString& databaseFolder);
    bool IsInitialized() const;
    // The result of the last Initialize that called the engine, 0 before any.
    std::uint32_t LastResult() const { return m_lastResult; }

    // The engine library, loaded on first use by absolute path; null when it
    // cannot be loaded or lacks a function.
    static const ThreatScannerFunctions* Functions();
    // The file the binding loads: libscan.so beside the program unless a test
    // names another. Takes effect at the next load.
    static void SetLibraryPath(const QString& path);
    static QString LibraryPath();

signals:
    void ShowBaloon(AvBaloonMsgId id);
    void ShowBaloon2(AvBaloonMsgId id, int code);
    void AvDbVerUInfo(QString id, QString time, QString md5);

private:
    static int EngineEvent(void* unused, std::uint32_t event, void* data, std::uint32_t* value);

    QMutex m_mutex{QMutex::Recursive};
    bool m_initialized = false;
    std::atomic<std::uint32_t> m_lastResult{0};
};

// The id, time and md5 of a versions.id text; empty where absent.
struct DbVersion
{
    QString id, time, md5;
};
DbVersion ParseDbVersion(const QString& text);
