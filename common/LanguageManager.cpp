// The application's translator and its language switch.
#include "LanguageManager.h"

#include "HostPath.h"
#include "IMultilangSupport.h"

#include <QCoreApplication>
#include <QReadLocker>
#include <QTranslator>
#include <QWriteLocker>

#include <algorithm>
#include <clocale>

namespace
{
const char* const kContext = "MTEXT";

struct LocaleNames
{
    const char* windowsName; // the name the drive tools always set
    const char* hostName;    // the same language where the host does not know that name
};

const LocaleNames kLocales[LanguageManager::kLanguageCount] = {
    {"english", "en_US.UTF-8"},
    {"german", "de_DE.UTF-8"},
    {"french", "fr_FR.UTF-8"},
    {"spanish", "es_ES.UTF-8"},
};
} // namespace

LanguageManager::LanguageManager(QCoreApplication* application)
    : application_(application ? application : QCoreApplication::instance()), translator_(new QTranslator)
{
    if (application_)
        application_->installTranslator(translator_.get());
}

LanguageManager::~LanguageManager()
{
    QWriteLocker guard(&lock_);
    if (application_)
        application_->removeTranslator(translator_.get());
    translator_.reset();
}

void LanguageManager::SetLanguageFile(int slot, const std::wstring& path)
{
    if (slot >= 0 && slot < kLanguageCount)
        files_[slot] = path;
}

bool LanguageManager::SetLanguage(int slot)
{
    if (slot < 0 || slot >= kLanguageCount || slot == current_)
        return false;
    auto fresh = std::make_unique<QTranslator>();
    if (files_[slot].empty() || !fresh->load(quor::HostPath(files_[slot])))
        return false;

    std::unique_ptr<QTranslator> old;
    {
        QWriteLocker guard(&lock_);
        old = std::move(translator_);
        translator_ = std::move(fresh);
        current_ = slot;
    }
    // Installing sends the language-change event that designer forms re-translate on.
    if (application_)
    {
        application_->installTranslator(translator_.get());
        application_->removeTranslator(old.get());
    }
    old.reset();

    if (!std::setlocale(LC_ALL, kLocales[slot].windowsName))
        std::setlocale(LC_ALL, kLocales[slot].hostName);

    // By index on the live list: a listener may register or unregister
    // windows while it re-translates.
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        listeners_[i]->Retranslate();
    return true;
}

int LanguageManager::GetLanguage() const
{
    return current_;
}

std::wstring LanguageManager::Translate(const char* text) const
{
    return TranslateQ(text).toStdWString();
}

QString LanguageManager::TranslateQ(const char* text) const
{
    if (!text)
        return {};
    {
        QReadLocker guard(&lock_);
        if (translator_)
        {
            const QString translated = translator_->translate(kContext, text);
            if (!translated.isEmpty())
                return translated;
        }
    }
    return QString::fromUtf8(text);
}

void LanguageManager::RegisterListener(IMultilangSupport* listener)
{
    listeners_.push_back(listener);
}

void LanguageManager::UnregisterListener(IMultilangSupport* listener)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

const char* LanguageManager::LocaleName(int slot)
{
    return slot >= 0 && slot < kLanguageCount ? kLocales[slot].windowsName : nullptr;
}
