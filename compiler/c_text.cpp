// Text placed inside the C string literals of the generated program.
#include "compiler/compiler.h"

namespace zkcomp {

namespace {

// Three octal digits always, so that a digit after the escape stays apart.
void appendOctal(std::string& out, unsigned char byte) {
    out += '\\';
    out += static_cast<char>('0' + ((byte >> 6) & 7));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

} // namespace

std::string cStringText(const std::string& text, bool escapeBackslashes) {
    std::string out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || (c == '\\' && escapeBackslashes)) {
            out += '\\';
            out += c;
        } else if (byte < 32) {
            appendOctal(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace zkcomp
