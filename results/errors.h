// What pr4ber says when something is wrong: the error of bad input, and the
// pieces its messages share. The command line, the JSON reader and the file
// checks all include this header, and it includes none of theirs.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// Bad input, its message naming the option or file at fault.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input quoted in a message, in single quotes, and cut to a readable length
// (a value may be a whole file's worth): 'aaaa...' (1048576 bytes).
inline constexpr std::size_t QuotedLength = 60;
std::string Quoted(std::string_view text);
// The same without the quotes, for a name that a message leads with, or for
// a whole message that quotes input of its own, cut after `length` bytes.
std::string Excerpt(std::string_view text, std::size_t length = QuotedLength);

// Why a system call failed, as a message says it: "permission denied".
std::string Reason(int errorNumber);
