// Where the shell suite's hand-written titles are.
#pragma once
#include <string>

inline std::string ShellFixture(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/shell/" + name; }
