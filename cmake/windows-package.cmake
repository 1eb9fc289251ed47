# The Windows package, walkthrough-VERSION-win64.zip: the program, the capture tool and the
# media as installed, a short README and the licence (cmake --build --preset windows --target
# package).
install(FILES ${CMAKE_SOURCE_DIR}/docs/README-windows.txt DESTINATION . RENAME README.txt)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
set(CPACK_GENERATOR ZIP)
# Without the debug sections: 12 MB an executable becomes about 3.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_NAME walkthrough)
set(CPACK_PACKAGE_FILE_NAME walkthrough-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
