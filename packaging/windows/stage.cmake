# Lays out the Windows download in STAGE: the program (stripped of its debugging information), the
# media files the generator makes (and nothing a test run wrote beside them) and README.txt with the
# version filled in. The zip holds exactly this folder.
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
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${STAGE}/README.txt "${text}")
