// Restores the command line's parameter record after a test of the
// command line changes it.
#pragma once

#include "engine/app/params.h"

class ParamsGuard {
 public:
  ParamsGuard() : saved_(gParams) {}
  ~ParamsGuard() { gParams = saved_; }
  ParamsGuard(const ParamsGuard&) = delete;
  ParamsGuard& operator=(const ParamsGuard&) = delete;

 private:
  FusionParams saved_;
};
