// A holder of HTTP downloads on the toolkit's network access: writes each
// finished reply into the target file.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace AppUtil
{

class DownloadManager : public QObject
{
    Q_OBJECT

public:
    DownloadManager();
    ~DownloadManager() override;

    void SetTargetFile(const QString& path) { m_target = path; }
    const QString& GetTargetFile() const { return m_target; }

public slots:
    // Saves the reply's data into the target file; the file is only kept
    // whole: a write or close that fails removes it again.
    void tbmDownloadFinished(QNetworkReply* reply);

private:
    QNetworkAccessManager* m_manager;
    QList<QNetworkReply*> m_currentDownloads;
    QString m_target;
};

} // namespace AppUtil
