# Builds the packages twice from the same sources, in different folders and
# at different times, and compares them byte for byte (cmake -P, with
# SOURCE_DIR and WORK_DIR): the Linux .debs, .tar.gz and wheel (preset
# package), the win64 and win32 zips (windows-kit, windows32-kit). The first
# build is each preset's own folder, as `cmake --workflow --preset <kit>`
# makes it; the second goes to WORK_DIR/<preset>. CI runs it after the suite.
# A difference names the file; diffoscope, where installed, tells where.

cmake_minimum_required(VERSION 3.25)

# run() of cmake/run.cmake, in the source folder, where the presets are.
function(run_in_sources)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result
        OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\nfailed (${result}):\n${output}")
    endif()
endfunction()

# preset, the folder of its first build, the files it makes and the targets
# that make them.
set(presets package windows-kit windows32-kit)
set(folder_package build-package)
set(folder_windows-kit build-windows-kit)
set(folder_windows32-kit build-windows32-kit)
set(targets_package package tokenfile_python_wheel)
set(targets_windows-kit package)
set(targets_windows32-kit package)
set(files_package "*.deb" "*.tar.gz" "python/dist/*.whl")
set(files_windows-kit "*.zip")
set(files_windows32-kit "*.zip")

file(REMOVE_RECURSE "${WORK_DIR}")
find_program(diffoscope diffoscope)
set(compared 0)
set(differing)
foreach(preset IN LISTS presets)
    set(first "${SOURCE_DIR}/${folder_${preset}}")
    set(second "${WORK_DIR}/${preset}")
    # Packages of an older version in the first folder would be compared too.
    foreach(pattern IN LISTS files_${preset})
        file(GLOB stale "${first}/${pattern}")
        if(stale)
            file(REMOVE ${stale})
        endif()
    endforeach()
    foreach(build IN ITEMS "${first}" "${second}")
        run_in_sources("${CMAKE_COMMAND}" --preset ${preset} -B "${build}")
        run_in_sources("${CMAKE_COMMAND}" --build "${build}" --parallel 8 --target ${targets_${preset}})
    endforeach()
    foreach(pattern IN LISTS files_${preset})
        file(GLOB made RELATIVE "${first}" "${first}/${pattern}")
        if(NOT made)
            message(FATAL_ERROR "${preset} made no ${pattern} in ${first}")
        endif()
        foreach(file IN LISTS made)
            file(SHA256 "${first}/${file}" one)
            if(NOT EXISTS "${second}/${file}")
                message(FATAL_ERROR "the second build of ${preset} made no ${file}")
            endif()
            file(SHA256 "${second}/${file}" other)
            math(EXPR compared "${compared} + 1")
            if(one STREQUAL other)
                message(STATUS "same: ${file} (${one})")
            else()
                list(APPEND differing "${preset}: ${file}")
                message(STATUS "DIFFERENT: ${file} (${one} and ${other})")
                if(diffoscope)
                    execute_process(COMMAND "${diffoscope}" "${first}/${file}" "${second}/${file}")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()
if(differing)
    list(JOIN differing "\n  " list)
    message(FATAL_ERROR "two builds of one commit differ in\n  ${list}")
endif()
message(STATUS "${compared} packages alike in two builds")
