# The common library's core: utilities, diagnostic log, conversions, language
# manager, path macros and error texts. Included by common/CMakeLists.txt with
# COMMON_CORE_SOURCES and COMMON_CORE_HEADERS already globbed.

# The diagnostic log's lines are enciphered with a key derived from this
# passphrase; whoever reads the logs needs the same value (see
# common/DiagnosticLog.md). Exactly 14 characters.
set(TBM_LOG_PASSPHRASE "Tbm-Diag-Log-1" CACHE STRING
    "14-character passphrase from which the diagnostic log's key is derived")
string(LENGTH "${TBM_LOG_PASSPHRASE}" _tbm_passphrase_length)
if(NOT _tbm_passphrase_length EQUAL 14)
  message(FATAL_ERROR "TBM_LOG_PASSPHRASE must be exactly 14 characters long")
endif()
# The key is hashed from one UTF-16 unit per byte of the value, so a character
# outside printable ASCII would give a key no reader could reproduce.
if(NOT TBM_LOG_PASSPHRASE MATCHES "^[ -~]+$")
  message(FATAL_ERROR "TBM_LOG_PASSPHRASE must be printable ASCII")
endif()
if(TBM_LOG_PASSPHRASE MATCHES "[\"\\\\]")
  message(FATAL_ERROR "TBM_LOG_PASSPHRASE must not contain quotes or backslashes")
endif()

add_library(tbmcommon STATIC ${COMMON_CORE_SOURCES} ${COMMON_CORE_HEADERS})
set_target_properties(tbmcommon PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(tbmcommon PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# Gui for the shell's "open", Widgets for the log's one failure box, Network
# for the single-instance socket.
target_link_libraries(tbmcommon
  PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network tbmplatform dwvega_interface
  PRIVATE PkgConfig::CRYPTOPP)
# Only the log's own source sees the passphrase.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ErrorLogging.cpp PROPERTIES
  COMPILE_DEFINITIONS "TBM_LOG_PASSPHRASE=\"${TBM_LOG_PASSPHRASE}\"")
