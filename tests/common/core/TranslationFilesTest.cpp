// The four translation files: every text one of them has, the others have too,
// finished and with the same placeholders, and every error text of the common
// core comes out translated from the compiled files.
#include "ErrorMessage.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

const char* const kForeign[] = {"TBMH_de", "TBMH_fr", "TBMH_es"};

struct Entry
{
    QString translation;
    bool finished = true;
};

// (context, source) -> translation of one .ts file.
using TsFile = std::map<std::pair<QString, QString>, Entry>;

TsFile readTs(const QString& name)
{
    TsFile out;
    QFile file(QStringLiteral(TBM_TS_DIR "/") + name + QStringLiteral(".ts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd())
    {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
        {
            Entry entry;
            entry.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            entry.translation = xml.readElementText();
            out[{context, source}] = entry;
        }
    }
    EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
    return out;
}

// printf placeholders and the toolkit's %1..%9, sorted: a translation may
// reorder the words but must take the same arguments.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("%(?:%|[1-9]|[-+ #0]*\\d*(?:\\.\\d+)?(?:I64|ll|hh|l|h|w)?[diuxXoscSfFeEgGp])"));
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    found.sort();
    return found;
}

std::string show(const std::pair<QString, QString>& key)
{
    return (key.first + QStringLiteral(": ") + key.second).toStdString();
}

TEST(TranslationFiles, EveryLanguageHasEveryTextWithTheSamePlaceholders)
{
    const TsFile english = readTs(QStringLiteral("TBMH_en"));
    ASSERT_FALSE(english.empty());
    for (const char* name : kForeign)
    {
        SCOPED_TRACE(name);
        const TsFile foreign = readTs(QString::fromLatin1(name));
        for (const auto& entry : english)
        {
            auto found = foreign.find(entry.first);
            if (found == foreign.end())
            {
                ADD_FAILURE() << "missing " << show(entry.first);
                continue;
            }
            EXPECT_TRUE(found->second.finished && !found->second.translation.isEmpty())
                << "unfinished " << show(entry.first);
            EXPECT_EQ(placeholders(found->second.translation), placeholders(entry.first.second))
                << show(entry.first);
            EXPECT_EQ(found->second.translation.count(QLatin1Char('\n')), entry.first.second.count('\n'))
                << show(entry.first);
        }
        for (const auto& entry : foreign)
            EXPECT_TRUE(english.count(entry.first)) << "not in the English file: " << show(entry.first);
    }
}

TEST(TranslationFiles, EveryErrorTextIsTranslated)
{
    std::set<std::string> texts{UdwStatusText(1000), "Unspecified error occurred.",
                                "Undocumented error 0x%08X occurred."};
    for (int code = 0; code <= 28; ++code)
        texts.insert(UdwStatusText(code));
    for (std::uint32_t low = 0; low <= 0xFFFF; ++low)
    {
        const std::string text = ErrorMessage::TextOf(low);
        if (!text.empty())
            texts.insert(text);
    }
    ASSERT_EQ(texts.size(), 29u + 1u + 2u + 45u);

    for (const char* name : kForeign)
    {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(TBM_TRANSLATIONS_DIR "/") + QString::fromLatin1(name)))
            << name;
        for (const std::string& text : texts)
            EXPECT_FALSE(translator.translate("MTEXT", text.c_str()).isEmpty()) << name << ": " << text;
    }
}

} // namespace
