# The application bundle, laid out as on the Mac so bundle logic is the same everywhere:
#   Quorvantile.app/Contents/Info.plist
#   Quorvantile.app/Contents/MacOS/quorvantile
#   Quorvantile.app/Contents/MacOS/quorvantile-media-helper   (the media helper process, src/CMakeLists.txt)
#   Quorvantile.app/Contents/Resources/WebUI/...   (a copy of webui/, refreshed on every build)
set(QVT_BUNDLE_DIR "${PROJECT_BINARY_DIR}/Quorvantile.app")
set(QVT_BUNDLE_IDENTIFIER "com.quorvantile.macos")
set(QVT_BUNDLE_WEBUI_DIR "${QVT_BUNDLE_DIR}/Contents/Resources/WebUI")

file(MAKE_DIRECTORY "${QVT_BUNDLE_DIR}/Contents/MacOS" "${QVT_BUNDLE_DIR}/Contents/Resources")
configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.plist.in" "${QVT_BUNDLE_DIR}/Contents/Info.plist" @ONLY)

file(GLOB_RECURSE QVT_WEBUI_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/webui/*")
set(QVT_WEBUI_STAMP "${PROJECT_BINARY_DIR}/webui.stamp")
# The folder is replaced whole, so a file removed from webui/ leaves the bundle too.
add_custom_command(
  OUTPUT "${QVT_WEBUI_STAMP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${QVT_BUNDLE_WEBUI_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E copy_directory "${PROJECT_SOURCE_DIR}/webui" "${QVT_BUNDLE_WEBUI_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${QVT_WEBUI_STAMP}"
  DEPENDS ${QVT_WEBUI_FILES}
  COMMENT "Copying the web application into Quorvantile.app"
  VERBATIM)
add_custom_target(qvt_bundle ALL DEPENDS "${QVT_WEBUI_STAMP}")
