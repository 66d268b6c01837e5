# Lays out the Windows download in STAGE: the program (stripped of its debugging information), the
# media files the generator makes (and nothing a test run wrote beside them) and README.txt with the
# version filled in and its title underlined to its new length. The zip holds exactly this folder.
# The policies of today: under the old ones "@VERSION@" in this script's own text would be replaced by
# the version before the search for it.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${STAGE}/Media)
execute_process(COMMAND x86_64-w64-mingw32-strip -o ${STAGE}/zorvik.exe ${PROGRAM} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot strip ${PROGRAM}")
endif()
foreach(file ${MEDIA_FILES})
  file(RELATIVE_PATH relative ${MEDIA_DIR} ${file})
  get_filename_component(folder ${STAGE}/Media/${relative} DIRECTORY)
  file(COPY ${file} DESTINATION ${folder})
endforeach()
file(READ ${README} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
string(REGEX MATCH "^[^\n]*" title "${text}")
string(LENGTH "${title}" width)
string(REPEAT "=" ${width} rule)
string(REGEX REPLACE "^([^\n]*\n)=+\n" "\\1${rule}\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${STAGE}/README.txt "${text}")
