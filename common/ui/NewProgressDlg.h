// The modal wait dialog behind every long job: up to three text lines, a main
// and a partial bar, an optional Cancel button, fed by queued signals from the
// job's threads.
#pragma once

#include "IMultilangSupport.h"
#include "IProgressDlg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

class LanguageManager;
class TTitleBar;

namespace Ui
{
class NewProgressDlg;
}

class NewProgressDlg : public QDialog, public IProgressDlg, public IMultilangSupport
{
    Q_OBJECT

public:
    NewProgressDlg(LanguageManager* languageManager, QWidget* parent);
    ~NewProgressDlg() override;

    // IProgress
    void JobIoBegin(int totalSteps) override;
    void JobIoEnd(long returnCode) override;
    void JobIoCompletedSteps(int steps) override;
    void ShowError(int textCode, int systemErrorCode, const FormatArgs& args = FormatArgs()) override;
    void SetOwnerThread(Qt::HANDLE threadId) override;

    // IProgressDouble
    void JobIoBeginPartial(int totalSteps) override;
    void JobIoEndPartial() override;
    void JobIoCompletedStepsPartial(int steps) override;

    // IProgressDlg
    void SetText(const wchar_t* text) override;
    void SetSubText(const wchar_t* text) override;
    void SetStatusText(const wchar_t* text) override;
    void SetTitle(const wchar_t* text) override;
    int Exec() override;
    bool Failed() override;
    void SetCancelable(bool cancelable) override { m_cancelable = cancelable; }
    bool IsCancelable() override { return m_cancelable; }
    bool IsCanceled() override;
    void SetShowPartial(bool showPartial) override { m_showPartial = showPartial; }
    bool IsShowPartial() override { return m_showPartial; }
    void JobIoSetSteps(int value) override;

    // IMultilangSupport: callers hand in texts already translated.
    void Retranslate() override {}

    void SetText(const QString& text);
    void SetSubText(const QString& text);
    void SetStatusText(const QString& text);
    void SetTitle(const QString& text);

    // The drawn caption shows the title instead of "Please wait ...", for
    // dialogs whose title says which step runs.
    void SetCaptionFollowsTitle(bool follows);
    QString Caption() const;

    // The code of the last JobIoEnd; read after Exec.
    int GetResult() const { return m_result; }

    // For tests and screenshots.
    QProgressBar* MainBar() const;
    QProgressBar* PartialBar() const;
    QPushButton* CancelButton() const;
    QLabel* TextLabel() const;
    QLabel* SubTextLabel() const;
    QLabel* StatusLabel() const;

signals:
    void JobIoBegin_SI(int totalSteps);
    void JobIoCompletedSteps_SI(int steps);
    void JobIoSetSteps_SI(int value);
    void JobIoEnd_SI(long returnCode);
    void JobIoBeginPartial_SI(int totalSteps);
    void JobIoCompletedStepsPartial_SI(int steps);
    void JobIoEndPartial_SI();
    void UpdateUiTexts_SI();

public slots:
    void reject() override;

private slots:
    void JobIoBegin_SL(int totalSteps);
    void JobIoCompletedSteps_SL(int steps);
    void JobIoSetSteps_SL(int value);
    void JobIoEnd_SL(long returnCode);
    void JobIoBeginPartial_SL(int totalSteps);
    void JobIoCompletedStepsPartial_SL(int steps);
    void JobIoEndPartial_SL();
    void UpdateUiTexts_SL();
    void on_btnCancel_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Owner rule A: the first caller becomes the owner. Rule B: the owner only.
    bool claimOrIsOwner();
    bool isOwner();
    void growToContents();
    // Centred on the shown splash screen's bottom edge, when one is in use.
    void placeOnSplash();

    std::unique_ptr<Ui::NewProgressDlg> m_ui;
    TTitleBar* m_titleBar;
    bool m_captionFollowsTitle = false;
    LanguageManager* m_languageManager;
    int m_result = 0;
    bool m_canceled = false;
    bool m_cancelable = false;
    bool m_showPartial = false;
    // Set when the job's end has reached the GUI thread; until then nothing
    // but that end closes the dialog.
    bool m_jobEnded = false;
    Qt::HANDLE m_ownerThread = nullptr;
    mutable QRecursiveMutex m_mutex;
    QString m_text;
    QString m_subText;
    QString m_statusText;
    QString m_title;
};
