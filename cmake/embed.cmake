# Writes a C++ source that holds a file's bytes as a std::string_view named NAME:
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cc -DNAME=kName -DHEADER=guide/x.h -P embed.cmake
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${bytes}")
string(LENGTH "${bytes}" length)
file(WRITE "${OUTPUT}.new"
     "// Made by cmake/embed.cmake from ${INPUT}; edit that file instead.\n"
     "#include \"${HEADER}\"\n\n"
     "namespace tvsched {\n\n"
     "namespace {\n"
     "constexpr char kBytes[] = {${bytes}};\n"
     "}  // namespace\n\n"
     "const std::string_view ${NAME}(kBytes, sizeof kBytes);\n\n"
     "}  // namespace tvsched\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
