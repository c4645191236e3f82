// The updater's service settings: the switches of repair mode, read from one
// environment variable so that the command line keeps "-LiveUpdate" as its
// only argument, and the password a reset drive is given before its reset.
#pragma once

#include <QString>

struct RepairSwitches
{
    bool eraseSecurity = false;
    bool eraseHidden = false;
    bool noImageWrite = false;

    bool IsOn() const { return eraseSecurity || eraseHidden || noImageWrite; }
};

namespace UpdaterSettings
{
// The environment variable that turns repair mode on. Its value is a list of
// switches separated by commas or blanks: "erase-security", "erase-hidden",
// "no-image". Unknown words are ignored.
constexpr const char* kRepairVariable = "TBM_UPDATER_REPAIR";

RepairSwitches ParseRepairSwitches(const QString& text);
RepairSwitches RepairFromEnvironment();

// The factory-new password of the erase-security step (a build setting, eight
// ASCII digits). Callers keep it out of every log and wipe their copies.
QByteArray FactoryNewPassword();
} // namespace UpdaterSettings
