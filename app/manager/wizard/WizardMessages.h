// The messages pages send to their wizard or dialog through OnWndMsg_SI, as
// window messages numbered from WM_USER. The parameters are pointer-sized:
// lParam carries the sending page.
#pragma once

#include <QMetaType>

#include <cstdint>

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_USER_BASE = 0x0400;
// wParam 1: the page is complete; any other value (the pages send 7): not.
constexpr UINT WM_PAGE_APPLIED = WM_USER_BASE + 101;
constexpr UINT WM_PAGE_ENABLE_PREV = WM_USER_BASE + 102;
constexpr UINT WM_PAGE_CLOSE_WIZARD = WM_USER_BASE + 119;
constexpr UINT WM_PAGE_GO_NEXT = WM_USER_BASE + 123;

constexpr WPARAM kPageComplete = 1;
constexpr WPARAM kPageIncomplete = 7;

class QObject;
// The sender's lParam.
inline LPARAM PageParam(QObject* page)
{
    return reinterpret_cast<LPARAM>(page);
}
