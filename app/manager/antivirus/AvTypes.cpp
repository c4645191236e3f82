// Names of the antivirus value types for queued signals, and the scan log's
// words for object states.
#include "AvTypes.h"

// Turns object states into the scan log's words and registers the antivirus value types with Qt by
// name, so that queued signals can carry them. The two registration functions overlap, which is
// harmless because Qt accepts the same type again.
const char* ThreatTransitionText(ThreatTransition transition)
{
    static const char* const texts[] = {"",
                                        "scan failed",
                                        "clean",
                                        "disinfected",
                                        "infected",
                                        "suspicious",
                                        "renamed",
                                        "deleted",
                                        "deletion failed",
                                        "moved",
                                        "password protected",
                                        "move failed",
                                        "archive repack failed",
                                        "skipped"};
    // The enum holds every int, so the index is checked against the table's length first: TT_MOVED
    // is 9 and gives "moved", while -1 or 14 gives an empty text. The table has to stay in the
    // order of the enum values.
    const int index = static_cast<int>(transition);
    return index >= 0 && index < static_cast<int>(sizeof texts / sizeof texts[0]) ? texts[index] : "";
}

void RegisterAvConnectorTypes()
{
    qRegisterMetaType<AvBaloonMsgId>("AvBaloonMsgId");
    qRegisterMetaType<AvErrorId>("AvErrorId");
    qRegisterMetaType<StatisticInfo>("StatisticInfo");
    qRegisterMetaType<ScanNotifType>("ScanNotifType");
    qRegisterMetaType<std::wstring>("std::wstring");
}

void RegisterAvScanTypes()
{
    qRegisterMetaType<AvErrorId>("AvErrorId");
    qRegisterMetaType<FileScanAction>("FileScanAction");
    qRegisterMetaType<StatisticInfo>("StatisticInfo");
    qRegisterMetaType<ThreatTransition>("ThreatTransition");
    qRegisterMetaType<ScanNotifType>("ScanNotifType");
    qRegisterMetaType<std::wstring>("std::wstring");
}
