// Starting helper threads where the process may not have room for them.
#pragma once

#include <functional>
#include <thread>
#include <vector>

// Starts up to `count` threads, thread i running body(i). Under a memory
// or process limit fewer of them (or none) may start; the caller then
// does the rest of the work with those it has, or alone.
std::vector<std::thread> startThreads(int count, const std::function<void(int)>& body);
