# Run by CPack on the staging tree before the package is made: adds the files only Debian asks
# for, so a plain `cmake --install` stays free of them.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/${CPACK_TOLLVANE_DOC_DIR}")
file(COPY "${CPACK_TOLLVANE_DEBIAN_DIR}/copyright" DESTINATION "${doc}")
execute_process(COMMAND gzip -9nc "${CPACK_TOLLVANE_DEBIAN_DIR}/changelog"
                OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
set(overrides "${root}/${CPACK_TOLLVANE_DATAROOT_DIR}/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_TOLLVANE_DEBIAN_DIR}/lintian-overrides" "${overrides}/tollvane")
