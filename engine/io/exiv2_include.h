// The metadata library's headers, for the io layer's .cpp files only: its
// 0.27 interface still hands out std::auto_ptr, which C++20 flags as
// deprecated; that warning is about the library's interface, not ours.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
