# Release packages of the Linux build, made by `cpack` in the build folder
# (scripts/package.sh): a .deb and a .tar.gz of the same tree.
#
#   /usr/lib/vst3/QZ_HV2R.vst3/                      the bundle
#   /usr/lib/lv2/qz-hv2r.lv2/                        the LV2 bundle (plug-in, UI, Turtle files)
#   /usr/share/vst3/presets/Quazel Soft/qz HV2R/     the factory presets
#   /usr/bin/vst3-process                            the offline tool, and its manual page
#   /usr/share/doc/qz-hv2r/                          copyright, changelog, the user manual
#
# Everything a package holds is installed as the component "package",
# excluded from a plain `cmake --install` (which puts the bundle and the
# presets into ~/.vst3). Another folder for the packages is one more
# install(... DESTINATION <folder below /usr> COMPONENT package EXCLUDE_FROM_ALL).

set(QZ_PACKAGE_NAME qz-hv2r)
set(QZ_PACKAGE_DOC "share/doc/${QZ_PACKAGE_NAME}")

# The module as a target (so that CPack strips it), the resources beside it.
install(TARGETS QZ_HV2R LIBRARY DESTINATION lib/vst3/QZ_HV2R.vst3/Contents/${QZ_VST3_PLATFORM}
  COMPONENT package EXCLUDE_FROM_ALL)
install(DIRECTORY "${QZ_BUNDLE_DIR}/Contents/Resources" DESTINATION lib/vst3/QZ_HV2R.vst3/Contents
  COMPONENT package EXCLUDE_FROM_ALL)
install(DIRECTORY "${QZ_PRESETS_DIR}/" DESTINATION "share/vst3/presets/Quazel Soft/qz HV2R"
  COMPONENT package EXCLUDE_FROM_ALL
  FILES_MATCHING PATTERN "*.vstpreset")
# The LV2 bundle: both modules as targets too, the Turtle files and the
# editor's description and bitmaps beside them.
install(TARGETS qz_hv2r_lv2 qz_hv2r_lv2ui LIBRARY DESTINATION lib/lv2/qz-hv2r.lv2
  COMPONENT package EXCLUDE_FROM_ALL)
install(FILES "${QZ_LV2_BUNDLE_DIR}/manifest.ttl" "${QZ_LV2_BUNDLE_DIR}/qz-hv2r.ttl" "${QZ_LV2_BUNDLE_DIR}/presets.ttl"
  ${QZ_LV2_UI_RESOURCES}
  DESTINATION lib/lv2/qz-hv2r.lv2 COMPONENT package EXCLUDE_FROM_ALL)
install(TARGETS vst3-process RUNTIME DESTINATION bin COMPONENT package EXCLUDE_FROM_ALL)

# Debian wants the changelog and the manual page compressed, without a time
# stamp in the gzip header, so that builds are reproducible.
set(_qz_changelog_gz "${CMAKE_BINARY_DIR}/package-doc/changelog.gz")
set(_qz_manpage_gz "${CMAKE_BINARY_DIR}/package-doc/vst3-process.1.gz")
foreach(_qz_doc changelog vst3-process.1)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/package-doc/${_qz_doc}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/package-doc"
    COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/packaging/linux/${_qz_doc}' > '${CMAKE_BINARY_DIR}/package-doc/${_qz_doc}.gz'"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/linux/${_qz_doc}"
    VERBATIM)
endforeach()
add_custom_target(package_docs ALL DEPENDS "${_qz_changelog_gz}" "${_qz_manpage_gz}")
install(FILES "${_qz_manpage_gz}" DESTINATION share/man/man1 COMPONENT package EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/copyright" "${_qz_changelog_gz}"
  DESTINATION "${QZ_PACKAGE_DOC}" COMPONENT package EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/docs/manual.md" "${PROJECT_SOURCE_DIR}/docs/editor.png"
  DESTINATION "${QZ_PACKAGE_DOC}" COMPONENT package EXCLUDE_FROM_ALL)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/manual" DESTINATION "${QZ_PACKAGE_DOC}"
  COMPONENT package EXCLUDE_FROM_ALL FILES_MATCHING PATTERN "*.png")

# The packages take what the build made (scripts/package.sh builds the
# targets first): no rebuilding of every test before packing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};QZ_HV2R;package;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME ${QZ_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Quazel Soft")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quazel Soft <support@quazelsoft.example>")
set(CPACK_PACKAGE_FILE_NAME "QZ_HV2R-${PROJECT_VERSION}-${QZ_VST3_PLATFORM}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps reads the target from DEB_HOST_ARCH when cross-building
# (scripts/package.sh sets it for the arm64 build).
if(QZ_VST3_PLATFORM STREQUAL "aarch64-linux")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quazelsoft.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "stereo compressor VST 3 and LV2 plug-in with look-ahead
qz HV2R is a stereo compressor for digital audio workstations that load
VST 3 or LV2 plug-ins: a linked RMS detector, attack and release,
threshold, ratio, hard or soft knee, 5 ms look-ahead, output gain, bypass
and meters.

The package installs the plug-in into /usr/lib/vst3 and, with the same
controls and editor, into /usr/lib/lv2; twelve factory presets where VST 3
hosts look for them, the offline tool vst3-process for processing audio
files (one or many at once) and the user manual.")
include(CPack)
