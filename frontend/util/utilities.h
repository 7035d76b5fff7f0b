// Small text, collection and system helpers of the front end.
#pragma once

#include <string>
#include <vector>

// Web page of the product, opened for an empty target.
inline constexpr const char* PRODUCT_WEB_ADDRESS = "https://orvane.org";

// The text between two double-quote characters, nothing escaped (for
// display and logs; programs are started from argument vectors).
std::string quoteString(const std::string& text);
// The text up to (without) its first NUL character.
std::string trimAtNull(const std::string& text);


// All pieces between delimiters, in order, empty pieces included
// ("a,,b" -> "a", "", "b"; "" -> one empty piece).
std::vector<std::string> splitToCollection(const std::string& text, const std::string& delimiter);

// The characters of bytes as numbers 0..255: order 1 little-endian (first
// byte least significant), order 0 big-endian; any other order gives 0.
double bytesToNumber(const std::string& bytes, int order);

// Splits the result of a multiple-selection open dialog: text without NUL is
// one path; otherwise the piece before the first NUL is the folder and every
// following non-empty piece a file name in it ("/pics\0a.jpg\0b.jpg" ->
// "/pics/a.jpg", "/pics/b.jpg").
std::vector<std::string> splitFileNames(const std::string& text);

// The user's configuration folder: $XDG_CONFIG_HOME when set to an absolute
// path, else ~/.config; created when missing. Empty text when it cannot be
// determined or created (with the information box or log line saying why).
std::string getAppDataFolder();

// Opens a file, folder or web address with the program the desktop
// associates with it ("xdg-open", started with an argument vector, never a
// shell, and not waited for). An empty target opens PRODUCT_WEB_ADDRESS.
// parameters is only logged: the opener takes a single target. Returns a
// value above 32 when the opener was started, 32 or less when it failed
// (2: opener not found).
int openFileOrLocation(const std::string& target, const std::string& parameters = "");
// The program OpenFileOrLocation starts (default "xdg-open" from PATH);
// tests point it at a stand-in. An empty text restores the default.
void setOpenerProgram(const std::string& path);
