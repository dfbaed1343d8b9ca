# Writes image.bin, the firmware image of the tests' packages: 8 KiB that are the same in every
# run. Called as cmake -DWORKDIR=... -P write_image.cmake.
cmake_minimum_required(VERSION 3.25)
set(image "")
foreach(line RANGE 1 512)
    string(APPEND image "image line ${line}\n")
endforeach()
file(WRITE ${WORKDIR}/image.bin "${image}")
