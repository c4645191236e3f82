// The scripted engine library behind the binding, fresh for each test, and a
// recorder of the scan engine's events.
#pragma once

#include "AvTypes.h"
#include "FakeThreatScanner.h"
#include "ScanEngine.h"
#include "ScanLibrary.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace avtest
{

class FakeEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakescan::Reset();
        ScanLibrary::SetLibraryPath(SCAN_FAKE_PATH);
        ScanEngine::ResetRealTimeErrorReport();
    }
    void TearDown() override
    {
        fakescan::Reset();
        ScanLibrary::SetLibraryPath(QString());
    }
};

// Everything a scan engine (or a job that forwards its signals) emits.
struct Events
{
    struct Progress
    {
        bool realTime;
        QString object, status;
        ThreatTransition initial, final;
        StatisticInfo counters;
    };
    struct Notification
    {
        bool realTime;
        ScanNotifType type;
        std::wstring object, status;
        bool noBalloon;
    };
    std::vector<Progress> progress;
    std::vector<Notification> notifications;
    std::vector<std::pair<int, int>> errors; // (id, code or -1)
    std::vector<std::wstring> questions;
    // The answer the user gives to every question.
    std::function<int(FileScanAction*)> answer = [](FileScanAction*) { return 1; };

    // Records the five scan signals of `sender`, run in `context`'s thread
    // with the connection `type`.
    template <typename Sender> void Attach(Sender* sender, QObject* context, Qt::ConnectionType type)
    {
        QObject::connect(
            sender, &Sender::ScanProgress, context,
            [this](bool realTime, QString object, QString status, ThreatTransition initial,
                   ThreatTransition final, StatisticInfo counters) {
                progress.push_back({realTime, object, status, initial, final, counters});
            },
            type);
        QObject::connect(
            sender, &Sender::ScanNotification, context,
            [this](bool realTime, ScanNotifType kind, std::wstring object, std::wstring status,
                   bool noBalloon, bool) {
                notifications.push_back({realTime, kind, object, status, noBalloon});
            },
            type);
        QObject::connect(
            sender, &Sender::AvError, context,
            [this](AvErrorId id) {
                errors.push_back({id, -1});
            },
            type);
        QObject::connect(
            sender, &Sender::AvError2, context,
            [this](AvErrorId id, int code) {
                errors.push_back({id, code});
            },
            type);
        QObject::connect(
            sender, &Sender::AskUserFeedback, context,
            [this](bool, FileScanAction* action)
            {
                questions.push_back(action->object);
                action->answer = answer(action);
            },
            type);
    }
};

} // namespace avtest
