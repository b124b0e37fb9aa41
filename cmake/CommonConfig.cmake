# Settings every target of the project shares: language level, warnings, Qt strictness.
add_library(corvalt_common INTERFACE)
target_compile_features(corvalt_common INTERFACE cxx_std_20)
target_compile_definitions(corvalt_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    CORVALT_VERSION="${PROJECT_VERSION}")
target_compile_options(corvalt_common INTERFACE -Wall -Wextra -Wpedantic)

option(CORVALT_WERROR "Treat warnings as errors" OFF)
if(CORVALT_WERROR)
    target_compile_options(corvalt_common INTERFACE -Werror)
endif()

option(CORVALT_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(CORVALT_SANITIZE)
    target_compile_options(corvalt_common INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    target_link_options(corvalt_common INTERFACE -fsanitize=address,undefined)
endif()
