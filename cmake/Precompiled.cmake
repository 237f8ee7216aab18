# Precompiled headers. Most of a compile here is GCC parsing the same Qt and
# standard headers again (QtTest with QtWidgets alone takes seconds a file),
# so they are parsed once: each kind of target below gets one precompiled
# header, made by a small target of its own, and the targets of that kind
# reuse it (REUSE_FROM).
#
#   rbu_use_pch(TARGET KIND)  KIND: core, gui, widgets, coretest, guitest or
#                             widgetstest: the Qt modules the target compiles
#                             against, and whether it is a Qt Test program.
#
# A precompiled header is used only by translation units built with the same
# flags, and the same definitions of the macros its headers read. QtTest's
# headers read QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR, which Qt sets
# to the folder of each target; they serve only QFINDTESTDATA, which no test
# here uses (a test finds its files through paths its CMakeLists.txt hands
# it), so the test kinds take both away (-U) and every test program of a kind
# shares its one precompiled header, whatever its folder. GCC's -Winvalid-pch,
# an error like every warning, stops the build if a target ever stops
# matching its kind.
#
# clang-tidy cannot read GCC's precompiled headers: scripts/check-style.sh
# gives it the compile commands without them. The fuzzers add their own
# sanitizer flag, so they parse their headers themselves.
#
# ccache caches nothing that includes a precompiled header unless told it may
# (its sloppiness setting), and a cache makes them pointless anyway: with a
# compiler launcher set, the default is off.

if(CMAKE_CXX_COMPILER_LAUNCHER OR DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
  set(rbu_pch_default OFF)
else()
  set(rbu_pch_default ON)
endif()
option(RBU_PCH "Precompiled Qt and standard headers" ${rbu_pch_default})

set(rbu_pch_core_libs Qt6::Core)
set(rbu_pch_core_headers
  <algorithm> <array> <chrono> <cmath> <cstdio> <cstdlib> <functional> <memory>
  <optional> <span> <string> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QHash> <QList>
  <QLocale> <QObject> <QProcess> <QRegularExpression> <QString> <QStringList>
  <QStringView> <QTemporaryDir> <QTimer>)
set(rbu_pch_gui_libs Qt6::Gui)
set(rbu_pch_gui_headers ${rbu_pch_core_headers}
  <QColor> <QFont> <QImage> <QPainter> <QPixmap>)
set(rbu_pch_widgets_libs Qt6::Widgets)
set(rbu_pch_widgets_headers ${rbu_pch_gui_headers}
  <QAction> <QApplication> <QLabel> <QMainWindow> <QMenuBar> <QPlainTextEdit>
  <QScrollArea> <QScrollBar> <QStatusBar> <QTextBlock> <QWidget>)
foreach(kind IN ITEMS core gui widgets)
  set(rbu_pch_${kind}test_libs ${rbu_pch_${kind}_libs} Qt6::Test)
  set(rbu_pch_${kind}test_headers ${rbu_pch_${kind}_headers} <QTest>)
endforeach()

function(rbu_use_pch target kind)
  if(NOT RBU_PCH)
    return()
  endif()
  if(NOT DEFINED rbu_pch_${kind}_headers)
    message(FATAL_ERROR "rbu_use_pch: no kind ${kind}")
  endif()
  set(pch rbu_pch_${kind})
  set(folder_free_test_macros)
  if(kind MATCHES "test$")
    set(folder_free_test_macros -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  endif()
  if(NOT TARGET ${pch})
    add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    target_link_libraries(${pch} PRIVATE ${rbu_pch_${kind}_libs} rbu_warnings)
    target_compile_options(${pch} PRIVATE ${folder_free_test_macros})
    target_precompile_headers(${pch} PRIVATE ${rbu_pch_${kind}_headers})
  endif()
  target_compile_options(${target} PRIVATE ${folder_free_test_macros})
  target_precompile_headers(${target} REUSE_FROM ${pch})
  # A program's moc file is all but empty (its Q_OBJECT classes are moc'd
  # into the .cpp that includes the .moc): loading the header would cost
  # more than it saves.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_source_files_properties(
      ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
