// Decimal numbers as the command line and settings write them.
#pragma once

float parseDecimal(const char* text);
