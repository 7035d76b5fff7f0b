// Helpers of the command-line tests: scanning a list of words and naming
// table cases after their titles.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/app/command_line.h"

// Scans the words as the arguments after the program name.
inline ScanResult scanWords(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"orvane"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return scanArguments(static_cast<int>(argv.size()), argv.data());
}

// Test names from the case titles, so a failure names its case.
template <typename Case>
std::string titledCaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.title; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}
