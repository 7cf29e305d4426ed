#include "results/errors.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The text, or as much of its beginning as a reader needs to recognise it
// followed by "..." and its length, on one line: control characters, a line
// break among them, are escaped.
std::string Cut(std::string_view text, std::size_t length, char quote) {
    // Cut on a character boundary, not inside a UTF-8 sequence.
    std::size_t end = std::min(text.size(), length);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string head = quote ? std::string(1, quote) : std::string();
    for (const char c : text.substr(0, end)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            head += escaped;
        } else {
            head += c;
        }
    }
    if (end == text.size()) return quote ? head + quote : head;
    head += "...";
    if (quote) head += quote;
    return head + " (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string Quoted(std::string_view text) { return Cut(text, QuotedLength, '\''); }

std::string Excerpt(std::string_view text, std::size_t length) { return Cut(text, length, '\0'); }

std::string Reason(int errorNumber) {
    char buffer[256];
    // The GNU strerror_r, which may return a static text instead of the buffer.
    std::string text = ::strerror_r(errorNumber, buffer, sizeof buffer);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}
