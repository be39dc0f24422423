#pragma once
// Check of a state registration (inscrição estadual) by the rules each of the
// 27 states publishes for its numbers: length, fixed prefixes and check
// digits.

#include <string>
#include <string_view>

// Why the registration ie is not valid for the state uf (two letters, any
// letter case), or the empty text when it is. Dots, dashes, slashes and
// blanks are ignored; "ISENTO" (exempt) is valid for every state; São Paulo
// also takes its rural producers' form "P" + 12 digits. An unknown state is
// answered as such.
std::string StateRegistrationError(std::string_view ie, std::string_view uf);
