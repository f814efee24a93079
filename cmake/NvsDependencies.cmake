# Third-party packages, all from Debian's archive (see scripts/install-deps.sh).
find_package(Threads REQUIRED)
# Boost is linked from its static archives: scripts call the program once per
# file, and loading and relocating a shared library per Boost component was
# most of the time a short run took.
set(Boost_USE_STATIC_LIBS ON)
find_package(Boost 1.74 REQUIRED COMPONENTS
  program_options filesystem log log_setup thread locale date_time system chrono)
# Debian builds the compiled part of Boost.Locale against ICU, and its static
# archive does not say so. The program uses only the header-only part; what
# links Boost::locale itself (some tests) gets ICU here.
find_package(ICU REQUIRED COMPONENTS uc i18n)
set_property(TARGET Boost::locale APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::i18n ICU::uc)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
