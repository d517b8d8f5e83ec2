# SPDX-FileCopyrightText: 2026 The Selvar developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the build into a fresh staging folder and checks where the plugin landed.
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
if(NOT installed STREQUAL "${EXPECTED}")
    message(FATAL_ERROR "installed ${installed}, expected only ${EXPECTED}")
endif()
message(STATUS "installed ${EXPECTED}")
