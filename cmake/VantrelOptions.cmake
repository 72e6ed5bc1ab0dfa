# Settings every target of ours shares, and the precompiled-header sets.

add_library(vantrel_options INTERFACE)
target_compile_features(vantrel_options INTERFACE cxx_std_20)
target_compile_options(vantrel_options INTERFACE -Wall -Wextra)
if(VANTREL_WERROR)
    target_compile_options(vantrel_options INTERFACE -Werror)
endif()
# Sanitizer builds instrument every target of ours alike, libraries included, because each one
# links vantrel_options: the fuzz targets with ASan and UBSan (and libFuzzer's coverage), the
# thread-sanitizer job with VANTREL_SANITIZE=thread. A finding stops the program.
if(VANTREL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VANTREL_FUZZ needs clang (libFuzzer)")
    endif()
    target_compile_options(vantrel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(vantrel_options INTERFACE -fsanitize=address,undefined)
    # libFuzzer traces compares to learn the words and numbers an input must hold. The areas the
    # feed's decoder runs through for every record go without: the model and the live session
    # compare the session's own data (laps, times, names in orders and searches), and the inline
    # helpers they share with the field cutters and the store (bounds checks, text compares) are
    # one copy each in a program, from whichever area the linker takes it. The tracing cost a
    # third of each decoded input, and runs without it reached as much coverage: the record words
    # and separators are in the dictionaries.
    set(VANTREL_FUZZ_UNTRACED_AREAS platform common model feed store session)
    target_compile_options(vantrel_options INTERFACE
        $<$<BOOL:$<TARGET_PROPERTY:VANTREL_FUZZ_UNTRACED>>:-fno-sanitize-coverage=trace-cmp>)
elseif(VANTREL_SANITIZE)
    target_compile_options(vantrel_options INTERFACE -fsanitize=${VANTREL_SANITIZE}
        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(vantrel_options INTERFACE -fsanitize=${VANTREL_SANITIZE})
    # The race job wants line numbers in its reports and tests that finish, not fast code: -O1 is
    # what the sanitizer is made for, and it builds in a fraction of the time.
    if(VANTREL_SANITIZE MATCHES "thread")
        target_compile_options(vantrel_options INTERFACE -O1)
    endif()
endif()
# A backtrace, a profile and a sanitizer's report need file and line, not variables: line tables
# alone spare about a third of a file's compile time and most of the link time (object files a
# third the size). Full debug information for a debugging session: -DVANTREL_FULL_DEBUG_INFO=ON.
# (The last -g option given wins.)
option(VANTREL_FULL_DEBUG_INFO "Full debug information (variables and types) instead of line tables" OFF)
if(VANTREL_FUZZ OR VANTREL_SANITIZE OR NOT VANTREL_FULL_DEBUG_INFO)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(vantrel_options INTERFACE -gline-tables-only)
    else()
        target_compile_options(vantrel_options INTERFACE -g1)
    endif()
endif()
# The test programs link most of the system with its debug information; lld does that several
# times faster than the default linker.
find_program(VANTREL_LLD ld.lld)
if(VANTREL_LLD)
    target_link_options(vantrel_options INTERFACE -fuse-ld=lld)
endif()
target_compile_definitions(vantrel_options INTERFACE
    QT_RESTRICTED_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING)

# Fails configuring when a headless area links a GUI module.
function(vantrel_require_headless target)
    get_target_property(libs ${target} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
        if(lib MATCHES "Qt6::(Gui|Widgets|PrintSupport)")
            message(FATAL_ERROR "${target} is headless and must not link ${lib}")
        endif()
    endforeach()
endfunction()

# Our own targets use range-for everywhere; qcustomplot.h still uses foreach,
# so only the targets that include it leave this out.
function(vantrel_no_foreach target)
    target_compile_definitions(${target} PRIVATE QT_NO_FOREACH)
endfunction()

# A precompiled header is only used where the Qt module macros match the ones it
# was built with, so every area of a kind links the same Qt modules.
set(VANTREL_QT_HEADLESS Qt6::Core Qt6::Network Qt6::Sql)
set(VANTREL_QT_GUI ${VANTREL_QT_HEADLESS} Qt6::Gui Qt6::Widgets Qt6::PrintSupport)

# Precompiled headers: stable third-party headers only, never ours.
set(VANTREL_PCH_CORE
    <algorithm> <cstdint> <functional> <memory> <optional> <stdexcept> <string> <vector>
    <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo>
    <QtCore/QHash> <QtCore/QList> <QtCore/QLocale> <QtCore/QObject> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QVariant> <QtSql/QSqlDatabase> <QtSql/QSqlQuery>)
set(VANTREL_PCH_GUI ${VANTREL_PCH_CORE}
    <QtWidgets/QWidget> <QtWidgets/QMainWindow> <QtWidgets/QTableView>
    <QtWidgets/QMenu> <QtGui/QAction> <QtGui/QPainter> <QtGui/QColor>)

file(WRITE ${CMAKE_BINARY_DIR}/vantrel_pch_stub.cpp "// precompiled-header carrier\n")

add_library(vantrel_pch_core STATIC ${CMAKE_BINARY_DIR}/vantrel_pch_stub.cpp)
target_link_libraries(vantrel_pch_core PRIVATE vantrel_options ${VANTREL_QT_HEADLESS})
target_compile_definitions(vantrel_pch_core PRIVATE QT_NO_FOREACH)
target_precompile_headers(vantrel_pch_core PRIVATE ${VANTREL_PCH_CORE})

add_library(vantrel_pch_gui STATIC ${CMAKE_BINARY_DIR}/vantrel_pch_stub.cpp)
target_link_libraries(vantrel_pch_gui PRIVATE vantrel_options ${VANTREL_QT_GUI})
target_compile_definitions(vantrel_pch_gui PRIVATE QT_NO_FOREACH)
target_precompile_headers(vantrel_pch_gui PRIVATE ${VANTREL_PCH_GUI})

# Each area compiles its files in batches of eight: the Qt and standard headers, parsed and
# instantiated once a batch instead of once a file, were most of a file's compile time. The
# files of an area share a batch, so their file-local names (anonymous namespaces, statics)
# must differ across the area: the test "unity_names" (scripts/unity-names.py) checks that for
# the areas listed here. An area leaves the list only while it has such clashes.
option(VANTREL_UNITY_BUILD "Compile each area's files in batches" ON)
set(VANTREL_UNITY_AREAS platform common model feed store session analysis bridge shell grids trackmap
    windows setup exchange)
function(vantrel_unity area)
    if(VANTREL_UNITY_BUILD AND area IN_LIST VANTREL_UNITY_AREAS)
        set_target_properties(vantrel_${area} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # gcc takes a file's own anonymous-namespace types for a header's once the file is
        # included into a batch; each file is still in one batch only.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(vantrel_${area} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
endfunction()

# Adds a headless area library: vantrel_<area>, alias vantrel::<area>.
function(vantrel_add_headless_library area)
    add_library(vantrel_${area} STATIC)
    add_library(vantrel::${area} ALIAS vantrel_${area})
    target_include_directories(vantrel_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vantrel_${area} PUBLIC ${VANTREL_QT_HEADLESS} PRIVATE vantrel_options)
    vantrel_no_foreach(vantrel_${area})
    target_precompile_headers(vantrel_${area} REUSE_FROM vantrel_pch_core)
    vantrel_unity(${area})
    if(area IN_LIST VANTREL_FUZZ_UNTRACED_AREAS)
        set_target_properties(vantrel_${area} PROPERTIES VANTREL_FUZZ_UNTRACED ON)
    endif()
endfunction()

# Adds a GUI area library.
function(vantrel_add_gui_library area)
    add_library(vantrel_${area} STATIC)
    add_library(vantrel::${area} ALIAS vantrel_${area})
    target_include_directories(vantrel_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vantrel_${area} PUBLIC ${VANTREL_QT_GUI} PRIVATE vantrel_options)
    vantrel_no_foreach(vantrel_${area})
    target_precompile_headers(vantrel_${area} REUSE_FROM vantrel_pch_gui)
    vantrel_unity(${area})
endfunction()
