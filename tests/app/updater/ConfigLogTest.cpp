// A configuration file that is present but refused leaves one log line with
// the reason, and neither the key nor the record's bytes.
#include "LogCapture.h"
#include "UpdaterConfig.h"
#include "UpdaterConfigPassword.h"
#include "UpdaterTestSupport.h"

using namespace updatertest;

namespace
{

TEST(ConfigLogTest, ARefusedFileLogsOneLineWithItsReason)
{
    LogCapture log;
    QTemporaryDir folder;
    QByteArray record(496, 'R');
    Put32(record, 0, 2);
    const QByteArray password(reinterpret_cast<const char*>(kUpdaterConfigPassword),
                              static_cast<int>(kUpdaterConfigPasswordLength));
    ASSERT_EQ(Crypt(password).Encrypt(record, QDir(folder.path()).filePath("Config.enc")), S_OK);
    const UpdaterConfig config(W(folder.path()));
    EXPECT_FALSE(config.IsValid());
    const QByteArray text = log.Text();
    EXPECT_EQ(text.count("is not valid"), 1);
    EXPECT_TRUE(text.contains("Config.enc is not valid: record version 2 instead of 3"));
    EXPECT_FALSE(text.contains(password));
    EXPECT_FALSE(text.contains("RRRR"));
}

} // namespace
