// The result codes of the settings store and its hidden-area image. Callers
// compare against these names; the user texts of the 0x8004xxxx codes live in
// the common library's error table.
#pragma once

#include "HResult.h"

constexpr HRESULT E_HIDDENSTREAM_WRITE = static_cast<HRESULT>(0x80040306u);
constexpr HRESULT E_HIDDENSTREAM_READ = static_cast<HRESULT>(0x80040307u);
constexpr HRESULT E_PARAM_RANGE = static_cast<HRESULT>(0x80040309u);
constexpr HRESULT E_INIT_PROPBAG = static_cast<HRESULT>(0x8004030Au);
constexpr HRESULT E_PROP_NOT_SET = static_cast<HRESULT>(0x8004030Bu);
constexpr HRESULT E_PROP_OVERFLOW = static_cast<HRESULT>(0x80040318u);
// The stream was opened before (a second Init after a version mismatch).
constexpr HRESULT E_HIDDENSTREAM_ALREADY_INITIALIZED = static_cast<HRESULT>(0x80040352u);
constexpr HRESULT E_STORE_VERSION_OLDER = static_cast<HRESULT>(0x8004C063u);
constexpr HRESULT E_STORE_VERSION_NEWER = static_cast<HRESULT>(0x8004C064u);
// E_UNEXPECTED (HResult.h) is also the answer for a store whose stored bytes
// cannot be trusted: a version text that is not one, or a flush that was cut
// off half-way.
