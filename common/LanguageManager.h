// The application's one translator: switches among the four user-interface
// languages, tells registered windows to re-apply their texts, and translates
// message texts in the context "MTEXT" for any thread.
#pragma once

#include <QReadWriteLock>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class IMultilangSupport;
class QCoreApplication;
class QTranslator;

class LanguageManager
{
public:
    static constexpr int kLanguageCount = 4;
    // Slot indexes: the language's identity throughout the program.
    static constexpr int kEnglish = 0;
    static constexpr int kGerman = 1;
    static constexpr int kFrench = 2;
    static constexpr int kSpanish = 3;

    // Installs an empty translator in `application` (QCoreApplication::instance() when null).
    explicit LanguageManager(QCoreApplication* application = nullptr);
    ~LanguageManager();
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    // `path` names a compiled translation without its ".qm" extension. Paths in
    // the program's notation ('\' separators) are accepted.
    void SetLanguageFile(int slot, const std::wstring& path);
    // GUI thread only. False for a bad slot, the current slot or a file that
    // cannot be loaded; then nothing changes and no listener is called.
    bool SetLanguage(int slot);
    // The current slot, -1 before the first successful switch.
    int GetLanguage() const;

    // Any thread. The text itself when there is no translation.
    std::wstring Translate(const char* text) const;
    QString TranslateQ(const char* text) const;

    void RegisterListener(IMultilangSupport* listener);
    void UnregisterListener(IMultilangSupport* listener);

    // The C runtime locale name of a slot ("english", "german", ...); null for a bad slot.
    static const char* LocaleName(int slot);

private:
    QCoreApplication* application_;
    std::array<std::wstring, kLanguageCount> files_;
    std::vector<IMultilangSupport*> listeners_;
    // Workers translate while the GUI thread may switch: a switch loads into a
    // fresh translator and swaps it in under the write lock, so a reader never
    // sees a translator being loaded.
    mutable QReadWriteLock lock_;
    std::unique_ptr<QTranslator> translator_;
    // The toolkit's texts in the current language; GUI thread only.
    std::unique_ptr<QTranslator> toolkit_;
    std::atomic<int> current_{-1}; // read by workers choosing the system-message language
};
