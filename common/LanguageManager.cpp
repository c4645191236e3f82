// The application's translator and its language switch.
#include "LanguageManager.h"

#include "HostPath.h"
#include "IMultilangSupport.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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
    const char* toolkitFile; // the toolkit's own texts: standard buttons, file choosers
};

const LocaleNames kLocales[LanguageManager::kLanguageCount] = {
    {"english", "en_US.UTF-8", "qtbase_en"},
    {"german", "de_DE.UTF-8", "qtbase_de"},
    {"french", "fr_FR.UTF-8", "qtbase_fr"},
    {"spanish", "es_ES.UTF-8", "qtbase_es"},
};

// The toolkit's translations of its own texts from the host's toolkit
// installation. Without them the standard buttons stay in English, which is
// no reason to refuse a language.
std::unique_ptr<QTranslator> LoadToolkitTexts(int slot)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromLatin1(kLocales[slot].toolkitFile),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}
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
    {
        application_->removeTranslator(translator_.get());
        if (toolkit_)
            application_->removeTranslator(toolkit_.get());
    }
    translator_.reset();
    toolkit_.reset();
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

    std::unique_ptr<QTranslator> toolkit = LoadToolkitTexts(slot);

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
        if (toolkit)
            application_->installTranslator(toolkit.get());
        if (toolkit_)
            application_->removeTranslator(toolkit_.get());
        application_->installTranslator(translator_.get());
        application_->removeTranslator(old.get());
    }
    toolkit_ = std::move(toolkit);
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
