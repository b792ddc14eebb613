# Makes the bindings' packages after CPack's own (CPACK_POST_BUILD_SCRIPTS),
# with the CPACK_TOKENFILE_* variables of cmake/packaging_bindings.cmake,
# into the package directory: the npm tarball and the .nupkg.

set(version "${CPACK_PACKAGE_VERSION}")
set(source "${CPACK_TOKENFILE_SOURCE_DIR}/bindings")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/bindings")
set(out "${CPACK_PACKAGE_DIRECTORY}")
file(REMOVE_RECURSE "${work}")

include("${CPACK_TOKENFILE_SOURCE_DIR}/cmake/run.cmake")

# The version everywhere is the library's.
function(check_version file pattern)
    file(READ "${file}" text)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${file} does not give version ${version}")
    endif()
endfunction()

# Node: npm pack of the package's own files.
if(CPACK_TOKENFILE_NPM)
    check_version("${source}/node/package.json" "\"version\": \"${version}\"")
    file(MAKE_DIRECTORY "${work}/node")
    file(COPY "${source}/node/package.json" "${source}/node/index.js" "${source}/node/README.md"
        DESTINATION "${work}/node")
    run("${CPACK_TOKENFILE_NPM}" pack --silent --pack-destination "${out}" WORKING_DIRECTORY "${work}/node")
    message(STATUS "tokenfile: ${out}/tokenfile-${version}.tgz")
endif()

# .NET: the assembly and the native libraries laid out as NuGet expects.
if(CPACK_TOKENFILE_MCS)
    set(package "${work}/nupkg")
    file(MAKE_DIRECTORY "${package}/lib/net45" "${package}/runtimes/linux-x64/native")
    run("${CPACK_TOKENFILE_MCS}" -nologo -warnaserror -target:library "-out:${package}/lib/net45/TokenFile.dll"
        "${source}/dotnet/TokenFile.cs")
    file(COPY "${source}/dotnet/TokenFile.dll.config" DESTINATION "${package}/lib/net45")
    # The shared library as the runtime package installs it, stripped; by
    # the plain name that .NET's probing for "tokenfile" tries.
    run(${CMAKE_COMMAND} -E env "DESTDIR=${work}/root"
        ${CMAKE_COMMAND} --install "${CPACK_TOKENFILE_BINARY_DIR}" --prefix /usr --component Runtime)
    file(GLOB_RECURSE library "${work}/root/libtokenfile.so.*.*.*")
    list(LENGTH library count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "expected one shared library in the Runtime component, found '${library}'")
    endif()
    set(native "${package}/runtimes/linux-x64/native/libtokenfile.so")
    file(COPY_FILE "${library}" "${native}")
    run("${CPACK_TOKENFILE_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded "${native}")
    set(files lib runtimes)
    foreach(pair "win-x64;${CPACK_TOKENFILE_WIN64_DLL};${CPACK_TOKENFILE_WIN64_STRIP}"
                 "win-x86;${CPACK_TOKENFILE_WIN32_DLL};${CPACK_TOKENFILE_WIN32_STRIP}")
        list(GET pair 0 rid)
        list(GET pair 1 dll)
        list(GET pair 2 strip)
        if(dll)
            set(copy "${package}/runtimes/${rid}/native/tokenfile.dll")
            file(MAKE_DIRECTORY "${package}/runtimes/${rid}/native")
            file(COPY_FILE "${dll}" "${copy}")
            if(strip)
                run("${strip}" --strip-unneeded "${copy}")
            endif()
        endif()
    endforeach()
    file(WRITE "${package}/Tokenfile.nuspec" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<package xmlns=\"http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd\">
  <metadata>
    <id>Tokenfile</id>
    <version>${version}</version>
    <authors>${CPACK_PACKAGE_VENDOR}</authors>
    <license type=\"expression\">MIT</license>
    <description>${CPACK_PACKAGE_DESCRIPTION_SUMMARY}: the .NET binding, on the library's UTF-8 calls.</description>
  </metadata>
</package>
")
    file(WRITE "${package}/[Content_Types].xml" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">
  <Default Extension=\"nuspec\" ContentType=\"application/octet\" />
  <Default Extension=\"dll\" ContentType=\"application/octet\" />
  <Default Extension=\"config\" ContentType=\"application/octet\" />
  <Default Extension=\"so\" ContentType=\"application/octet\" />
</Types>
")
    set(nupkg "${out}/Tokenfile.${version}.nupkg")
    file(REMOVE "${nupkg}")
    run(${CMAKE_COMMAND} -E chdir "${package}"
        ${CMAKE_COMMAND} -E tar cf "${nupkg}" --format=zip Tokenfile.nuspec "[Content_Types].xml" ${files})
    message(STATUS "tokenfile: ${nupkg}")
endif()
