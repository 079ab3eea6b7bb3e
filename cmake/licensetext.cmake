# Writes a source file that answers the LICENSE text, its bytes as a list of numbers so that no
# character of the text needs escaping. Run as: cmake -DINPUT=LICENSE -DOUTPUT=licensetext.cpp -P
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp "#include \"shell/wizards/licensetext.h\"\n\nnamespace tolvex {\n\n"
    "std::string licensetext() {\n    static const unsigned char bytes[] = {${bytes}0};\n"
    "    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes - 1);\n}\n\n} // namespace tolvex\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
