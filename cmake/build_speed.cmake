# What makes a build on a small machine fast: a compiler cache, a faster linker and precompiled
# Qt headers. Each is used only where the toolchain has it; the build is the same without them.

# ccache, when installed. Precompiled headers need its "sloppiness" for the PCH's defines and times;
# paths are hashed relative to the source folder, so clones and worktrees share one cache.
find_program(HALYARD_CCACHE ccache)
option(HALYARD_USE_CCACHE "Compile through ccache when it is installed" ON)
if(HALYARD_CCACHE AND HALYARD_USE_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true ${HALYARD_CCACHE})
    message(STATUS "Compiling through ${HALYARD_CCACHE}")
endif()

# gold links the large debug-info test programs several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" HALYARD_HAS_GOLD)
if(HALYARD_HAS_GOLD)
    add_link_options(-fuse-ld=gold)
endif()

# Unity builds: a layer's sources are compiled a few at a time as one unit, so the Qt headers are
# read and their templates instantiated once per batch instead of once per file.
option(HALYARD_UNITY_BUILD "Compile the sources of a target in batches" ON)
set(CMAKE_UNITY_BUILD ${HALYARD_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
if(HALYARD_UNITY_BUILD)
    # Inside a batch every source is an included file, so GCC warns about each class that uses a type
    # from its file's unnamed namespace; compiled alone, the same file draws no warning.
    add_compile_options(-Wno-subobject-linkage)
endif()

option(HALYARD_PRECOMPILE "Precompile the Qt headers every layer uses" ON)

# halyard_precompile_qt(<target> [NETWORK] [SQL] [WIDGETS] [TEST])
# Precompiles the Qt and standard headers most sources include, limited to the Qt modules the
# target links (a logic layer never sees a widget header).
function(halyard_precompile_qt target)
    if(NOT HALYARD_PRECOMPILE)
        return()
    endif()
    cmake_parse_arguments(P "NETWORK;SQL;WIDGETS;TEST" "" "" ${ARGN})
    set(headers
        <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer>
        <QSaveFile> <QString> <QStringList> <QStringView> <QTimer>
        <algorithm> <array> <deque> <functional> <memory> <optional> <utility> <vector>)
    if(P_NETWORK)
        list(APPEND headers <QTcpServer> <QTcpSocket> <QSerialPort>)
    endif()
    if(P_SQL)
        list(APPEND headers <QSqlDatabase> <QSqlQuery> <QSqlError>)
    endif()
    if(P_WIDGETS)
        list(APPEND headers <QCheckBox> <QComboBox> <QGridLayout> <QGroupBox> <QHBoxLayout> <QLabel>
             <QLineEdit> <QPainter> <QPushButton> <QRadioButton> <QToolButton> <QVBoxLayout> <QWidget>)
    endif()
    if(P_TEST)
        list(APPEND headers <QTest> <QSignalSpy> <QTemporaryDir>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# halyard_reuse_precompiled(<from> <targets...>): targets compiled with exactly the flags of <from>
# share its precompiled headers instead of building their own.
function(halyard_reuse_precompiled from)
    if(NOT HALYARD_PRECOMPILE)
        return()
    endif()
    foreach(target ${ARGN})
        target_precompile_headers(${target} REUSE_FROM ${from})
    endforeach()
endfunction()

# The sanitizer build (scripts/test-sanitized.sh): AddressSanitizer with leak checking and
# UndefinedBehaviorSanitizer, every finding fatal.
option(HALYARD_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
if(HALYARD_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
