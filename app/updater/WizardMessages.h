// The window-message types the wizard's pages report with, and the two
// messages they send.
#pragma once

#include <QMetaType>
#include <QtGlobal>

using UINT = unsigned int;
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

namespace WizardMessage
{
constexpr UINT EnableNext = 1135; // WPARAM 1: enable Next; otherwise disable it
constexpr UINT EnablePrev = 1136; // WPARAM non-zero: enable Prev
} // namespace WizardMessage

Q_DECLARE_METATYPE(LRESULT*)
