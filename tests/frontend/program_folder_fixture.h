// A scratch program folder holding a stand-in raw converter, set as the
// front end's program folder, so engine and converter paths are the same on
// every machine.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "frontend/util/program_paths.h"
#include "tests/support/test_support.h"

class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeFile(dir_.file("dcraw"), "#!/bin/sh\n");
    chmod(dir_.file("dcraw").c_str(), 0755);
    setProgramFolderOverride(dir_.path());
  }
  void TearDown() override { setProgramFolderOverride(""); }
  std::string engine() const { return dir_.file("orvane"); }
  std::string dcraw() const { return dir_.file("dcraw"); }

  testsupport::TempDir dir_;
};
